// The introduction on a real display: the first start's look for the own
// icon (on a fake clock), the frame's titles, marks, buttons and keys for
// each state, the panel's width and placement, and what closing and
// "Manage" hand back to the root.
#include "Features/Welcome/WelcomeModule.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Welcome/WelcomePlacement.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "app/UI/KeyInput.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Runs the introduction against a store and settings in the test's own folder, with time moved by
// hand through the executor. The callbacks to the root are replaced by ones that write a line to
// calls, so a test can check what was handed back and in which order. Tests call make() first,
// then showWelcome() before they touch view().
class WelcomePanelTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(support / "settings.json", executor));
        // Each test starts as a first start, with the introduction not yet seen.
        settings->resetFirstStartFlags();
    }
    void TearDown() override {
        // The module goes first, because it was made with references to the store and the
        // settings.
        module.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    // A store with bars, or one that keeps none (no bar shows).
    void make(bool withBars = true) {
        if (withBars) {
            // The index is kept because the test of "Manage" needs the active bar's id from it.
            index = writeBars({{"Work", "library.json"}, {"Home", "library-0000000b.json"}});
            write("sessions.json", SessionIndex());
            store = makeStore();
        } else {
            // Built directly on one file, without the bar index and sessions that the other branch
            // writes.
            store = std::make_unique<LibraryStore>(std::make_unique<JSONStore<Library>>(file("shown.json"), 0.4, executor),
                                                   true, std::nullopt, executor);
        }
        module = WelcomeModule::make(executor, *settings, *store);
        // The same callback is used for both directions: true when the introduction takes the
        // number keys for its lesson, false when it gives them back.
        module->teachNumberKeys = [this](bool teaching) { calls.push_back(teaching ? "teach" : "hand back"); };
        module->showManager = [this](std::string_view selection) {
            calls.push_back("manager " + std::string(selection));
        };
        module->editShortcut = [this](ID<Shortcut>, const EditorOpening&) { calls.push_back("edit"); };
    }
    // Dereferences without a check, so the module must already have its view, as it has after
    // showWelcome().
    WelcomeView& view() { return *module->view(); }
    // The footer's buttons that show, in order.
    std::vector<std::string> footer() {
        std::vector<std::string> shown;
        // The order is fixed here, and the labels are returned rather than the identities, so a
        // button that shows the wrong words for its step fails too.
        for (const char* identity : {"skip", "again", "back", "on", "close"}) {
            Gtk::Button& button = view().button(identity);
            if (button.get_visible()) shown.push_back(button.get_label());
        }
        return shown;
    }
    // Emits the signal directly, so the handler has run by the time this returns, with no pointer
    // or focus involved.
    void click(const char* identity) { g_signal_emit_by_name(view().button(identity).gobj(), "clicked"); }
    // Hands the key straight to the window's handler. False means that there is no handler or that
    // it left the key alone, as it does with Escape on the first step.
    bool press(guint keyval) { return module->window().onKey && module->window().onKey(keyval); }
    bool settled() {
        // Runs the GTK events that are waiting and stops as soon as none is ready; it doesn't
        // block for new ones.
        while (g_main_context_iteration(nullptr, false)) {
        }
        return true;
    }

    BarIndex index;
    // Declared before the store and the module, so it is destroyed after them.
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<WelcomeModule> module;
    std::vector<std::string> calls;
};

TEST_F(WelcomePanelTest, TheFirstStartWaitsForTheIconThenShowsOnce) {
    struct Row {
        const char* name;
        // Also the number of looks that fail first: with 10, looks 0 to 9 find nothing and the
        // eleventh finds the icon.
        int iconFromLook; // -1: never
        bool seenBefore;
        bool shows;
        double after; // seconds until it shows, or until the looks end
        bool logsGivingUp;
    };
    // Looks come 0.1 s apart, beginning at once. Look 10 therefore falls at 1.0 s, and giving up
    // at 2.0 s means 21 looks, 0 to 20.
    const Row rows[] = {
        {"the icon is there at once", 0, false, true, 0, false},
        {"the icon comes up after 1 s", 10, false, true, 1.0, false},
        {"the icon never comes up", -1, false, false, 2.0, true},
        {"already shown before", 0, true, false, 0, false},
    };
    make();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new module for each row, so no look or shown window carries over from the row before.
        module = WelcomeModule::make(executor, *settings, *store);
        settings->resetFirstStartFlags();
        // Marks the introduction as seen, as an earlier launch would have done.
        if (row.seenBefore) settings->takeWelcome();
        clearLog();
        int looks = 0;
        // Counts each time it is asked, so the test can tell how many looks were made as well as
        // when they ended.
        module->iconIsThere = [&] {
            const int look = looks++;
            return row.iconFromLook >= 0 && look >= row.iconFromLook;
        };
        module->showWelcomeIfTheIconIsThere(0);
        executor.advance(seconds(row.after - 0.05));
        // For the 1.0 s row the clock stands at 0.95 s here, and the panel must still be hidden.
        // Rows that show at once are exempt from this check.
        EXPECT_FALSE(module->window().isShown() && row.after > 0) << "not before its look";
        executor.advance(seconds(0.1));
        EXPECT_EQ(module->window().isShown(), row.shows);
        // The flag is taken when the panel really shows. After giving up it stays unset, so a
        // later launch can still show the introduction.
        EXPECT_EQ(settings->hasSeenWelcome(), row.shows || row.seenBefore);
        const std::string givingUp = "the icon never came up; the introduction waits for another launch";
        const std::vector<std::string> lines = log();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), givingUp), row.logsGivingUp ? 1 : 0);
        // Five more seconds would bring out a timer left running, which the count of looks then
        // reveals. The row seen before still expects one look.
        executor.advance(seconds(5));
        EXPECT_EQ(looks, row.iconFromLook < 0 ? 21 : row.iconFromLook + 1) << "no look after the last";
        module->close();
    }
}

TEST_F(WelcomePanelTest, AHostThatComesLaterShowsItOnce) {
    make();
    bool iconThere = false;
    module->iconIsThere = [&] { return iconThere; };
    module->showWelcomeIfTheIconIsThere(0);
    // Three seconds is past the last look at 2.0 s, so the looks are over and nothing but the
    // host's arrival can show the panel now.
    executor.advance(seconds(3));
    ASSERT_FALSE(module->window().isShown());

    iconThere = true;
    module->hostAppeared();
    EXPECT_TRUE(module->window().isShown());
    EXPECT_TRUE(settings->hasSeenWelcome());
    module->close();
    // The icon is still there, so what keeps the panel closed this time is that it has been shown
    // already.
    module->hostAppeared();
    EXPECT_FALSE(module->window().isShown()) << "once";
}

TEST_F(WelcomePanelTest, TheFrameFollowsTheState) {
    make();
    module->showWelcome();
    ASSERT_NE(module->view(), nullptr);
    // Replaces the catalogue before an app's screens are opened, so that Notes is known and
    // org.example.Gone is not, whatever is installed here.
    view().catalogue = [] {
        return std::vector<DeepLinkCatalog::App>{{"Notes", "com.apple.Notes", {}, true}};
    };
    Welcome& welcome = module->welcome();
    using Aside = Welcome::Aside;
    using Page = WelcomeView::Page;
    struct Row {
        const char* name;
        // Runs from the state the row before left behind. The rows are one walk through the
        // introduction, so their order can't be changed freely.
        std::function<void()> move;
        std::string title;
        Page page;
        // One mark for each of the three steps, filled up to the current one. The finish has no
        // mark of its own and keeps all three filled.
        std::array<bool, 3> marks;
        std::vector<std::string> footer;
    };
    // The side lists belong to the kinds step, so they keep its marks and footer. Continue moves
    // on with the app list still open, and the next Back closes that hidden list without leaving
    // the keys step. Return on the keys then goes to the finish.
    const Row rows[] = {
        {"the first step", [] {}, "You are in the panel now", Page::here, {true, false, false},
         {"Skip", "Continue"}},
        {"Escape on the first step does nothing", [&] { EXPECT_FALSE(press(GDK_KEY_Escape)); },
         "You are in the panel now", Page::here, {true, false, false}, {"Skip", "Continue"}},
        {"Return moves on", [&] { EXPECT_TRUE(press(GDK_KEY_Return)); }, "What can go in it", Page::kinds,
         {true, true, false}, {"Skip", "Back", "Continue"}},
        {"the app list", [&] { welcome.aside.set(Aside::apps()); }, "Into which app", Page::apps,
         {true, true, false}, {"Skip", "Back", "Continue"}},
        {"the screens of a listed app", [&] { welcome.aside.set(Aside::screens("com.apple.Notes")); }, "Notes",
         Page::screens, {true, true, false}, {"Skip", "Back", "Continue"}},
        {"the screens of an app the catalogue lacks", [&] { welcome.aside.set(Aside::screens("org.example.Gone")); },
         "Into an app", Page::screens, {true, true, false}, {"Skip", "Back", "Continue"}},
        {"Escape closes the screens to the app list", [&] {
             // The row before left the screens of another app open. Escape goes up one level, to
             // the app list, and not straight back to the kinds step.
             welcome.aside.set(Aside::screens("com.apple.Notes"));
             EXPECT_TRUE(press(GDK_KEY_Escape));
         },
         "Into which app", Page::apps, {true, true, false}, {"Skip", "Back", "Continue"}},
        {"Continue with the list open", [&] { click("on"); }, "Reaching them from the keyboard",
         Page::keys, {true, true, true}, {"Skip", "Back", "Done"}},
        {"Back closes the hidden list only", [&] { click("back"); },
         "Reaching them from the keyboard", Page::keys, {true, true, true}, {"Skip", "Back", "Done"}},
        {"Return on the keys finishes", [&] { EXPECT_TRUE(press(GDK_KEY_Return)); }, "That is all of it",
         Page::finish, {true, true, true}, {"Start Again", "Close"}},
        {"Start Again", [&] { click("again"); }, "You are in the panel now", Page::here,
         {true, false, false}, {"Skip", "Continue"}},
        {"Skip with a list open", [&] {
             // Start Again left the first step showing, so the walk has to reach the kinds step
             // before a list can be opened.
             welcome.advance();
             welcome.aside.set(Aside::apps());
             click("skip");
         },
         "That is all of it", Page::finish, {true, true, true}, {"Start Again", "Close"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.move();
        EXPECT_EQ(view().title(), row.title);
        EXPECT_EQ(view().page(), row.page);
        EXPECT_EQ(view().marks(), row.marks);
        EXPECT_EQ(footer(), row.footer);
        // A screen reader names every control of each state.
        auto* panel = dynamic_cast<Gtk::Widget*>(view().get_root());
        // The checks below walk the whole window, so they begin at its root and also cover
        // controls outside the view itself.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(unnamedControls(*panel), std::vector<std::string>{});
        EXPECT_EQ(typeNamedParts(*panel), std::vector<std::string>{});
    }
    EXPECT_FALSE(welcome.aside->has_value()) << "Skip closed the list";
    EXPECT_TRUE(view().confetti().isRunning()) << "the finish plays the confetti";
    EXPECT_TRUE(module->window().isShown()) << "only Close ends the showing";
    // Going through the steps, starting again and skipping neither repeat the lesson nor end it:
    // the keys are taken once for the whole showing.
    EXPECT_TRUE(calls == std::vector<std::string>{"teach"});

    // The key that did nothing on the first step closes the panel on the finish, and closing is
    // what hands the number keys back.
    EXPECT_TRUE(press(GDK_KEY_Escape));
    EXPECT_FALSE(module->window().isShown());
    EXPECT_EQ(calls, (std::vector<std::string>{"teach", "hand back"}));
}

TEST_F(WelcomePanelTest, ThePanelKeepsItsWidthAndHangsUnderTheIcon) {
    make();
    const X11Placement::Point icon{600, 10};
    module->anchor = [&] { return std::optional<X11Placement::Point>(icon); };
    module->showWelcome();
    Gtk::Window& panel = *module->window().window();
    std::optional<X11Placement::Rect> area = X11Placement::workArea();
    ASSERT_TRUE(area);

    int firstHeight = 0;
    // Forward through the steps, then back to the kinds step and on to the
    // keys again: a shorter step after a taller one, twice.
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        // Placement follows the layout, so the wait goes on until the surface has a size and the
        // panel stands where that size puts it. Surface and width are checked first, since neither
        // need be ready on the first turns.
        ASSERT_TRUE(iterateUntil([&] {
            settled();
            return panel.get_surface() && panel.get_surface()->get_width() > 0 &&
                   module->window().placedAt() ==
                       WelcomePlacement::origin(icon, panel.get_surface()->get_width(),
                                                panel.get_surface()->get_height(), *area);
        }, waitLimit));
        EXPECT_EQ(panel.get_surface()->get_width(), WelcomeView::width);
        // The content's own height, also after a taller step (the kinds
        // step's list is taller than the keys step).
        EXPECT_TRUE(iterateUntil([&] {
            int minimum = 0, natural = 0, ignored = 0;
            // Asks for the height the content wants at the fixed width. The two baselines aren't
            // needed, so both go to the same variable.
            panel.measure(Gtk::Orientation::VERTICAL, WelcomeView::width, minimum, natural, ignored, ignored);
            return panel.get_surface()->get_height() == natural;
        }, waitLimit));
        if (step == 0) firstHeight = panel.get_surface()->get_height();
        // The one step back gives the order here, kinds, keys, kinds, keys, finish over the six
        // rounds.
        if (step == 2) {
            module->welcome().back();
        } else {
            module->welcome().advance();
        }
    }
    EXPECT_GT(firstHeight, 0);
    module->close();
    EXPECT_FALSE(module->window().isShown());
    module->showWelcome();
    // Closing hides the panel and keeps the window, so the reference taken before is still good.
    // The step is what starts over.
    EXPECT_EQ(module->window().window(), &panel) << "the same panel again";
    EXPECT_EQ(module->welcome().beat.value(), Welcome::Beat::here) << "from the first step";
}

TEST_F(WelcomePanelTest, TheFirstPlacementIsForTheSizeThePanelTakes) {
    // Shown by the tray at the screen's right end: placed for the 1 by 1
    // surface GTK makes first, it stood at the edge, mostly off the screen,
    // until its layout moved it, and a click aimed at it meanwhile missed.
    make();
    std::optional<X11Placement::Rect> area = X11Placement::workArea();
    ASSERT_TRUE(area);
    // Fifteen pixels from the right edge, where the panel's width decides how far left it must
    // stand.
    const X11Placement::Point icon{area->x + area->width - 15, area->y + 10};
    module->anchor = [&] { return std::optional<X11Placement::Point>(icon); };
    module->showWelcome();
    Gtk::Window& panel = *module->window().window();
    // No main loop turn comes between showing and this check, so the placement must already use
    // the measured size rather than wait for a later layout.
    int minimum = 0, natural = 0, ignored = 0;
    panel.measure(Gtk::Orientation::VERTICAL, WelcomeView::width, minimum, natural, ignored, ignored);
    EXPECT_EQ(module->window().placedAt(), WelcomePlacement::origin(icon, WelcomeView::width, natural, *area));
}

TEST_F(WelcomePanelTest, ClosingAndManagingHandTheKeysBack) {
    struct Row {
        const char* name;
        bool withBars;
        std::string manager;
        bool byReturn; // Return on the finish chooses "Manage Shortcuts"
    };
    for (const Row& row : {Row{"with a showing bar", true, "manager bar ", false},
                           Row{"with none", false, "manager settings", false},
                           Row{"Return on the finish", true, "manager bar ", true}}) {
        SCOPED_TRACE(row.name);
        calls.clear();
        make(row.withBars);
        module->showWelcome();
        // Puts a held tier in place, so the check below that closing clears it has something to
        // prove.
        module->heldTier(1);
        if (row.byReturn) {
            // Skipping leads to the finish, where Return opens the Manager instead of moving on.
            module->welcome().skip();
            EXPECT_TRUE(press(GDK_KEY_Return));
        } else {
            module->manage();
        }
        // With a showing bar the Manager is asked for that bar by its id; without one it is asked
        // for its settings.
        std::string expected = row.manager;
        if (row.withBars) expected += index.activeID.uuid.text();
        // The order matters: the number keys are handed back before the Manager is opened.
        EXPECT_EQ(calls, (std::vector<std::string>{"teach", "hand back", expected}));
        EXPECT_FALSE(module->window().isShown());
        EXPECT_EQ(module->welcome().heldTier.value(), std::nullopt);
        // make() replaces the store before the module, so the old module has to go first or it
        // would outlive the store it was given.
        module.reset();
        store.reset();
    }
}

} // namespace

TEST_F(WelcomePanelTest, TheIntroductionCanBeWalkedToItsEndWithTheKeyboard) {
    using Page = WelcomeView::Page;
    make();
    module->showWelcome();
    Gtk::Window* panel = module->window().window();
    ASSERT_NE(panel, nullptr);
    // Keys are sent to the real window here, not to its handler as press() does, so it must be
    // mapped first.
    ASSERT_TRUE(iterateUntil([&] { return panel->get_mapped(); }));
    // Return moves on from each step to the last; Escape there closes.
    const Page steps[] = {Page::kinds, Page::keys, Page::finish};
    for (Page step : steps) {
        ASSERT_TRUE(pressKeys(*panel, "Return"));
        // The key arrives through the GTK main loop and follow-up work may wait in the executor,
        // so both are turned until the step changes.
        EXPECT_TRUE(iterateUntil([&] {
            executor.runPending();
            return view().page() == step;
        })) << static_cast<int>(step);
    }
    ASSERT_TRUE(pressKeys(*panel, "Escape"));
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return !module->window().isShown();
    }));
    // Walking by keyboard and closing from the finish hands the keys back once and doesn't open
    // the Manager.
    EXPECT_EQ(calls, (std::vector<std::string>{"teach", "hand back"}));
}

// Return does what the focused control says: on Back it goes back (it
// jumped to the finish), on Continue or no control it goes on.
TEST_F(WelcomePanelTest, ReturnOnAControlDoesWhatItSays) {
    using Page = WelcomeView::Page;
    make();
    module->showWelcome();
    Gtk::Window* panel = module->window().window();
    ASSERT_NE(panel, nullptr);
    // The window must be active as well as mapped, since the test depends on which control has the
    // keyboard focus.
    ASSERT_TRUE(iterateUntil([&] { return panel->get_mapped() && panel->is_active(); }));
    // From the first step Return leads to the kinds step, the first one with a Back button.
    ASSERT_TRUE(pressKeys(*panel, "Return"));
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        return view().page() == Page::kinds;
    }));
    GtkWidget* back = findByRole(GTK_WIDGET(panel->gobj()), GTK_ACCESSIBLE_ROLE_BUTTON, "Back");
    ASSERT_NE(back, nullptr);
    // The focus is asked for again on each turn until Back really has it; pressing Return earlier
    // could reach another control.
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        return gtk_widget_grab_focus(back) && focusIsOn(*panel, GTK_ACCESSIBLE_ROLE_BUTTON, "Back");
    }));
    ASSERT_TRUE(pressKeys(*panel, "Return"));
    // Back from the kinds step is the first step, so an outcome of keys or finish would mean
    // Return ignored the focused button.
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return view().page() == Page::here;
    })) << "Return on Back went to step " << static_cast<int>(view().page());
}
