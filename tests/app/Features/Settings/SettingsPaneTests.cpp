// The General page on a real display: its defaults, controls writing the
// preferences through, the rows that come and go with the blocker, the
// update driver and the login item, and the hot keys against the X server:
// recording a combination the app itself has grabbed, and a combination
// another client holds shown as taken.
#include "Features/Settings/GeneralPane.hpp"
#include "Features/Settings/GeneralPaneTexts.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Keys/BarHotKeys.hpp"
#include "Keys/KeyCodes.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Platform/X11HotKeys.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "app/Features/Settings/OtherXClient.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

using namespace vellquin;
using vellquin::testing::iterateUntil;
using vellquin::testing::untilIdle;

namespace {

namespace fs = std::filesystem;
using namespace ModifierFlags;

// Shows a GeneralPane over settings and a login item kept in a temporary folder. The fields for
// failed keys, availability and the portal are copied into the pane's inputs by show(), so a test
// sets them before calling it. The window is declared last, so it is destroyed before the things
// the pane was built on.
class GeneralPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vellquin::testing::gtkReady()) GTEST_SKIP() << "no display";
        Log::setSink([](const Log::Line&) {});
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
        // The entry goes to a folder under the temporary one, so the real login items are left
        // alone. SetUp does not create that folder; writing the first entry has to.
        loginItem = std::make_unique<LoginItemController>(Autostart(autostartFolder(), "/usr/bin/vellquin"));
    }
    void TearDown() override {
        // The pane goes while the settings and the login item it works on still exist.
        window.reset();
        Log::setSink(nullptr);
    }
    fs::path autostartFolder() const { return folder / "config" / "autostart"; }

    GeneralPane& show() {
        GeneralPane::Inputs inputs{*settings, *loginItem};
        // The pane gets the address of the fixture's own observable, so a test can raise or clear
        // an error after the page is showing.
        inputs.blockerError = &blockerError;
        inputs.failedHotKeys = failed;
        inputs.hotKeysAvailable = hotKeysAvailable;
        inputs.portalHotKeys = portalHotKeys;
        inputs.showWelcome = [this] { ++welcomes; };
        // Keeps a history of starts and stops, and then passes each one on. onRecording is looked
        // up at the time of the call, so it may be empty.
        inputs.recording = [this](bool on) {
            recordings.push_back(on);
            if (onRecording) onRecording(on);
        };
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 900);
        auto* pane = Gtk::make_managed<GeneralPane>(std::move(inputs));
        window->set_child(*pane);
        window->present();
        // Mapping and layout happen on later turns of the loop, and the checks on mapped widgets
        // need both done.
        iterateUntil([&] { return pane->get_mapped() && pane->get_width() > 0; });
        return *pane;
    }

    vellquin::testing::TemporaryFolder folder;
    ManualExecutor executor;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LoginItemController> loginItem;
    Observable<std::optional<std::string>> blockerError;
    Observable<std::set<int>>* failed = nullptr;
    bool hotKeysAvailable = true;
    Observable<bool>* portalHotKeys = nullptr;
    int welcomes = 0;
    std::vector<bool> recordings;
    std::function<void(bool)> onRecording;
    std::unique_ptr<Gtk::Window> window;
};

// Checks both directions: controls write to the settings at once, and a setting changed elsewhere
// shows up in the controls.
TEST_F(GeneralPaneTest, ShowsTheDefaultsAndWritesThroughAtOnce) {
    GeneralPane& pane = show();
    EXPECT_FALSE(pane.loginSwitch().get_active());
    EXPECT_FALSE(pane.loginError().get_mapped());
    std::vector<std::string> themes;
    for (auto& button : pane.themeButtons()) themes.push_back(button.get_label());
    EXPECT_EQ(themes, (std::vector<std::string>{"System", "Light", "Dark"}));
    EXPECT_TRUE(pane.themeButtons()[0].get_active());
    EXPECT_EQ(pane.menuRecorder().text().get_text(), "Ctrl+Super+G");
    EXPECT_EQ(pane.activeBarRecorder().text().get_text(), "Ctrl+Super+A");
    EXPECT_EQ(pane.menuRow().descriptionLabel().get_text(),
              "The app's own menu, from wherever you are: which bar is showing, and where to go next.");
    EXPECT_EQ(pane.digitPicker().get_selected(), 1u);
    EXPECT_FALSE(pane.modifierRecorder().get_visible());
    EXPECT_TRUE(pane.wheelSwitch().get_active());
    EXPECT_TRUE(pane.blockingSwitch().get_active());
    EXPECT_EQ(pane.linksPicker().get_selected(), 2u) << "In your browser";
    EXPECT_TRUE(pane.downloadsSwitch().get_active());
    // The argument is the section's index, and only rows that are showing count. These numbers are
    // the base for other tests, where an error line adds one: section 0 goes from 2 to 3, and
    // section 2 from 3 to 4.
    EXPECT_EQ(pane.visibleRows(0), 2) << "login, theme";
    EXPECT_EQ(pane.visibleRows(1), 4);
    EXPECT_EQ(pane.visibleRows(2), 3);
    EXPECT_EQ(pane.visibleRows(3), 2) << "how it is updated, the introduction";
    EXPECT_FALSE(pane.menuTaken().get_visible());

    pane.themeButtons()[2].set_active(true);
    EXPECT_EQ(settings->appearance(), AppAppearance::dark);
    // Set through the settings and not the recorder, so the pane has to be listening. Key code 5
    // is G and option reads as Alt; with neither Ctrl nor Super in it, the row adds its warning.
    settings->setMenuHotKey(HotKeyCombo{5, option});
    EXPECT_EQ(pane.menuRow().descriptionLabel().get_text(),
              "The app's own menu, from wherever you are: which bar is showing, and where to go next. It has no "
              "Super or Ctrl in it, so it takes the character it would otherwise type, everywhere.");
    EXPECT_EQ(pane.menuRecorder().text().get_text(), "Alt+G");
    // The warning belongs to the row whose keys changed, and the other row must not pick it up.
    EXPECT_EQ(std::string(pane.activeBarRow().descriptionLabel().get_text()).find("It has no"), std::string::npos);

    pane.digitPicker().set_selected(3);
    EXPECT_EQ(settings->shortcutKeys(), DigitKeys::custom);
    EXPECT_TRUE(pane.modifierRecorder().get_visible());
    EXPECT_EQ(pane.modifierRecorder().text().get_text(), "Ctrl+Alt");
    // The first 26 characters run just past the second combination, so the rest of the sentence
    // may change without breaking this.
    EXPECT_EQ(pane.numbersRow().descriptionLabel().get_text().substr(0, 26), "Ctrl+Alt+1 to Ctrl+Alt+9 p");
    pane.digitPicker().set_selected(4);
    EXPECT_FALSE(pane.modifierRecorder().get_visible());
    // Two bits are set, for the pair the recorder showed as Ctrl+Alt. Hiding the recorder must not
    // clear them.
    EXPECT_EQ(settings->customShortcutModifiers(), 0xC0000u) << "the custom pair survives the switch";

    pane.linksPicker().set_selected(0);
    pane.downloadsSwitch().set_active(false);
    pane.wheelSwitch().set_active(false);
    EXPECT_EQ(settings->newWindowLinks(), NewWindowLinks::thisPage);
    EXPECT_FALSE(settings->asksWhereToSaveDownloads());
    EXPECT_FALSE(settings->wheelSwitchesBars());
    // A button's activation clicks it once its pressed look has shown,
    // on a timer of GTK's: wait for the click, then for the loop to settle.
    pane.showAgain().activate();
    ASSERT_TRUE(iterateUntil([&] { return welcomes > 0; }));
    // Letting the loop go idle gives a second, unwanted call time to arrive, so the count of one
    // below means something.
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(welcomes, 1);
}

TEST_F(GeneralPaneTest, TheBlockingLineShowsOnlyWhileBlockingIsOn) {
    GeneralPane& pane = show();
    // Raised after the page is up, so the row appears because the pane follows the observable.
    blockerError.set("The blocking rules are missing from this build.");
    EXPECT_EQ(pane.visibleRows(2), 4);
    EXPECT_EQ(pane.blockingError().get_text(),
              "Ads are not being blocked: The blocking rules are missing from this build.");
    pane.blockingSwitch().set_active(false);
    EXPECT_FALSE(settings->blocksAds());
    // The error is still set at this point; the row goes only because blocking is off.
    EXPECT_EQ(pane.visibleRows(2), 3);
}

TEST_F(GeneralPaneTest, TheUpdatesRowSaysHowVellquinIsUpdatedWithNoSwitch) {
    GeneralPane& pane = show();
    EXPECT_EQ(pane.updatesLine().get_text(),
              "Vellquin is updated with the rest of this computer\u2019s software, through the system\u2019s packages.");
    EXPECT_EQ(pane.versionLine().get_text(), "Version " VELLQUIN_VERSION " is what you have now.");
    EXPECT_TRUE(pane.updatesLine().get_mapped());
    EXPECT_EQ(pane.visibleRows(3), 2) << "how it is updated, the introduction";
    // Nothing in the section to switch: no updater runs.
    std::vector<Gtk::Widget*> switches;
    // Walks the whole widget tree below a starting point and gathers the switches at any depth.
    // The function refers to itself, so it needs a named std::function.
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& at) {
        if (dynamic_cast<Gtk::Switch*>(&at)) switches.push_back(&at);
        for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
    };
    // Three parents up from the line is the container to search. If the page's nesting changes,
    // this climb has to change too, or the search could miss a switch and still pass.
    collect(*pane.updatesLine().get_parent()->get_parent()->get_parent());
    EXPECT_TRUE(switches.empty());
    // A build run from its build tree is updated by building it again.
    EXPECT_EQ(GeneralPaneTexts::updatesLine("/home/ana/vellquin"),
              "This copy of Vellquin was built from its source in /home/ana/vellquin, so no package updates it: to "
              "update it, bring that folder up to date (with git pull, in a clone) and build it again with ./run.");
}

// Each flip is checked against the file on disk and not only against the control.
TEST_F(GeneralPaneTest, TheLoginSwitchWritesAndRemovesTheAutostartEntry) {
    GeneralPane& pane = show();
    const fs::path entry = autostartFolder() / Autostart::fileName;
    pane.loginSwitch().set_active(true);
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(pane.loginSwitch().get_active());
    pane.loginSwitch().set_active(false);
    EXPECT_FALSE(fs::exists(entry));

    // A folder that cannot be made: the switch stays at what the disk says.
    fs::remove_all(autostartFolder());
    // The parent folder must exist for the next line to work. That line puts a plain file where
    // the autostart folder should go, so the folder cannot be created.
    fs::create_directories(autostartFolder().parent_path());
    std::ofstream(autostartFolder()) << "in the way";
    pane.loginSwitch().set_active(true);
    // The write failed, so the switch goes back to off and the error line joins the login and
    // theme rows, which makes three.
    EXPECT_FALSE(pane.loginSwitch().get_active());
    EXPECT_EQ(pane.visibleRows(0), 3);
    // The first star reads the observable and the second the optional inside it, so an error must
    // be present here.
    EXPECT_EQ(std::string(pane.loginError().get_text()), **loginItem->lastError());
}

// The app's own grabs, as the keys module makes them.
struct AppGrabs {
    MainLoopExecutor main;
    X11HotKeys x11;
    // Declared last because its callbacks use the X11 grabs above: those must exist before it and
    // outlive it. The callbacks hold the address of this struct, so it must stay where it was
    // built.
    BarHotKeys hotKeys{main, {[this](std::uint32_t keysym, unsigned modifiers, int id) {
                                  return x11.grab(keysym, modifiers, id);
                              },
                              [this] { x11.ungrabAll(); }}};
};

// Settings store key codes, while X grabs take keysyms. Code 5 is G and code 123 is the left
// arrow.
const std::uint32_t keysymG = *KeyCodes::keysym(5);
const std::uint32_t keysymLeft = *KeyCodes::keysym(123);
const unsigned ctrlSuper = X11Modifiers::control | X11Modifiers::super;

// The X server gives a combination to the first client that asks and refuses the next, so the
// other client has to grab before the app registers its keys.
TEST_F(GeneralPaneTest, AKeyAnotherClientHoldsShowsAsTaken) {
    if (!X11HotKeys::isAvailable()) GTEST_SKIP() << "no X11";
    vellquin::testing::OtherXClient other;
    ASSERT_TRUE(other.isOpen());
    ASSERT_TRUE(other.grab(keysymG, ctrlSuper));
    AppGrabs app;
    // Set before show(), which copies the pointer into the pane's inputs.
    failed = &app.hotKeys.failed();
    GeneralPane& pane = show();
    app.hotKeys.registerKeys(0, NumberKeys{}, settings->menuHotKey(), settings->activeBarHotKey());
    // The menu key is reported under id 100. It is the only failure, so the line under the
    // active-bar key must stay hidden.
    EXPECT_EQ(*app.hotKeys.failed(), (std::set<int>{100}));
    EXPECT_TRUE(pane.menuTaken().get_visible());
    EXPECT_EQ(pane.menuTaken().get_text(), "Another app already uses these keys.");
    EXPECT_FALSE(pane.activeBarTaken().get_visible());
    EXPECT_EQ(pane.menuRecorder().text().get_text(), "Ctrl+Super+G") << "still the stored keys";

    other.ungrab(keysymG, ctrlSuper);
    // A freed key is not noticed by itself; registering again retries it and clears the failure.
    app.hotKeys.registerKeys(0, NumberKeys{}, settings->menuHotKey(), settings->activeBarHotKey());
    EXPECT_FALSE(pane.menuTaken().get_visible());
}

TEST_F(GeneralPaneTest, NumberKeysAnotherClientHoldsShowAsTakenUnderTheirRecorder) {
    if (!X11HotKeys::isAvailable()) GTEST_SKIP() << "no X11";
    // The window manager holds Ctrl+Alt+Left; the number keys are Ctrl+Alt.
    vellquin::testing::OtherXClient other;
    ASSERT_TRUE(other.isOpen());
    const unsigned ctrlAlt = X11Modifiers::control | X11Modifiers::alt;
    // Number keys bring the arrow keys along under the same modifiers, so losing Ctrl+Alt+Left
    // alone is enough to mark the whole group as taken.
    ASSERT_TRUE(other.grab(keysymLeft, ctrlAlt));
    settings->setShortcutKeys(DigitKeys::custom);
    settings->setCustomShortcutModifiers(control | option);
    AppGrabs app;
    failed = &app.hotKeys.failed();
    GeneralPane& pane = show();
    const NumberKeys keys = NumberKeys::resolved(DigitKeys::custom, control | option);
    // No menu or active-bar key is passed, so whatever fails here belongs to the number keys.
    app.hotKeys.registerKeys(3, keys, std::nullopt, std::nullopt);
    EXPECT_TRUE(pane.numbersTaken().get_visible());
    EXPECT_EQ(pane.numbersTaken().get_text(), "Another app already uses these keys.");
    EXPECT_FALSE(pane.menuTaken().get_visible());
    // Taken and unavailable are separate messages, and a refused key must not bring up the second
    // one.
    for (const Gtk::Label* line : pane.unavailableLines()) EXPECT_FALSE(line->get_visible());

    other.ungrab(keysymLeft, ctrlAlt);
    app.hotKeys.registerKeys(3, keys, std::nullopt, std::nullopt);
    EXPECT_FALSE(pane.numbersTaken().get_visible());
}

// Every recorder carries its own line, and with no portal given all of them must show it.
TEST_F(GeneralPaneTest, WithoutHotKeysEachRecorderSaysTheyAreNotAvailableHere) {
    hotKeysAvailable = false;
    GeneralPane& pane = show();
    for (const Gtk::Label* line : pane.unavailableLines()) {
        EXPECT_TRUE(line->get_visible());
        EXPECT_EQ(line->get_text(),
                  "Hot keys are not available here: on Wayland, Vellquin cannot see keys pressed in other apps.");
    }
}

TEST_F(GeneralPaneTest, WhereTheDesktopsPortalBindsTheMenuKeysOnlyTheNumberKeysSayTheyAreNotAvailable) {
    hotKeysAvailable = false;
    // Starts as false and is changed only after the page is up, so the lines have to follow the
    // observable. Ending on false again checks the way back as well.
    Observable<bool> portal{false};
    portalHotKeys = &portal;
    GeneralPane& pane = show();
    // The portal answers after the page shows, and may go away again.
    for (bool bound : {false, true, false}) {
        SCOPED_TRACE(bound ? "bound through the portal" : "no global shortcuts");
        portal.set(bound);
        // The lines come in the order menu, active bar, numbers. The portal settles only the first
        // two, so the third stays visible throughout.
        const auto& lines = pane.unavailableLines();
        EXPECT_EQ(lines[0]->get_visible(), !bound) << "the menu key";
        EXPECT_EQ(lines[1]->get_visible(), !bound) << "the active-bar key";
        EXPECT_TRUE(lines[2]->get_visible()) << "the number keys";
    }
}

// While the app holds a combination, X delivers that key to the grab and not to the recorder.
// Recording therefore has to let go of the app's grabs first and take them back afterwards.
TEST_F(GeneralPaneTest, RecordingReleasesTheAppsOwnGrabs) {
    if (!X11HotKeys::isAvailable()) GTEST_SKIP() << "no X11";
    AppGrabs app;
    failed = &app.hotKeys.failed();
    // Does what the app would do on each report. When recording ends, the keys are read from the
    // settings again, so a combination just recorded is the one that gets grabbed.
    onRecording = [&](bool on) {
        if (on) {
            app.hotKeys.hold();
        } else {
            app.hotKeys.release();
            app.hotKeys.registerKeys(0, NumberKeys{}, settings->menuHotKey(), settings->activeBarHotKey());
        }
    };
    GeneralPane& pane = show();
    app.hotKeys.registerKeys(0, NumberKeys{}, settings->menuHotKey(), settings->activeBarHotKey());
    vellquin::testing::OtherXClient other;
    ASSERT_TRUE(other.isOpen());
    // The second client serves as a probe: a refused grab means the app holds the key, and a
    // granted one means it is free.
    EXPECT_FALSE(other.grab(keysymG, ctrlSuper)) << "the app holds Ctrl+Super+G";

    // The active-bar key takes the menu key's combination.
    pane.activeBarRecorder().field().activate();
    ASSERT_TRUE(iterateUntil([&] { return pane.activeBarRecorder().recorder().isRecording(); }));
    EXPECT_EQ(pane.activeBarRecorder().text().get_text(), "Press keys\u2026");
    EXPECT_EQ(recordings, (std::vector<bool>{true}));
    ASSERT_TRUE(other.grab(keysymG, ctrlSuper)) << "released while recording";
    // The probe lets go at once, or it would keep the app from grabbing the key again later.
    other.ungrab(keysymG, ctrlSuper);

    // Starting the other recorder stops this one: one at a time.
    pane.menuRecorder().recorder().click();
    EXPECT_FALSE(pane.activeBarRecorder().recorder().isRecording());
    pane.menuRecorder().recorder().click();
    pane.activeBarRecorder().recorder().click();

    // With keyboard focus, a real key press goes through the X server and tests the whole path.
    // Without it the press would go elsewhere, so the event is handed straight to the recorder.
    if (window->is_active()) {
        ASSERT_EQ(std::system("xdotool key ctrl+super+g"), 0);
        EXPECT_TRUE(iterateUntil([&] { return !pane.activeBarRecorder().recorder().isRecording(); }));
    } else {
        // No window manager hands the window the keyboard: the key as the window would have it.
        pane.activeBarRecorder().recorder().handle(RecorderEvent{RecorderEvent::Kind::keyDown, 5, control | command});
    }
    // Command is what the page shows as Super, so key 5 with control and command is the
    // Ctrl+Super+G checked next.
    EXPECT_EQ(settings->activeBarHotKey(), (HotKeyCombo{5, control | command}));
    EXPECT_EQ(pane.activeBarRecorder().text().get_text(), "Ctrl+Super+G");
    // Several starts and stops have been reported by now, so only the last is compared: recording
    // must have ended.
    EXPECT_EQ(recordings.back(), false);
    EXPECT_FALSE(other.grab(keysymG, ctrlSuper)) << "the app grabs again once recording ends";
}

} // namespace

TEST_F(GeneralPaneTest, EveryControlHasANameInEachState) {
    GeneralPane& pane = show();
    // The steps add up, so the blocker's error arrives while a hot key is still being recorded.
    // That step emits the click signal directly, because activating the button would click only
    // after a timer.
    const std::vector<std::pair<const char*, std::function<void()>>> states{
        {"as it opens", [] {}},
        {"recording a hot key", [&] { g_signal_emit_by_name(pane.menuRecorder().field().gobj(), "clicked"); }},
        {"with the blocker failing", [&] { blockerError.set("The blocking rules are missing from this build."); }},
    };
    for (const auto& [state, reach] : states) {
        reach();
        executor.runPending();
        // Names are read after a frame has passed, when the changes of this step have been laid
        // out.
        ASSERT_TRUE(vellquin::testing::nextFrame(GTK_WIDGET(window->gobj())));
        EXPECT_EQ(vellquin::testing::unnamedControls(*window), std::vector<std::string>{}) << state;
        EXPECT_EQ(vellquin::testing::typeNamedParts(*window), std::vector<std::string>{}) << state;
        EXPECT_EQ(vellquin::testing::heardTwice(*window), std::vector<std::string>{}) << state;
    }
}
