// The link section: its picker entries as tables, and the section bound to
// a draft in a plain window with a recording browser catalogue.
#include "Features/Editor/LinkSection.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/BrowserCatalog.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"

#include "DraftFixtures.hpp"
#include "app/Features/Opening/OpeningFakes.hpp"
#include "app/Platform/MenuTesting.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/KeyInput.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include "support/ManualExecutor.hpp"

#include <gtkmm/window.h>

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Two browsers, Firefox the default, and an editor that is no browser.
void fillLinkApps(FakeApps& apps) {
    // The fake answers by address text, so its default and handlers are filed under the address
    // the catalogue itself probes with. A literal address here would stop matching if the probe
    // changed.
    const std::string probe = BrowserCatalog::probe().text();
    apps.entries["/apps/firefox.desktop"] = {"firefox.desktop", "Firefox"};
    apps.entries["/apps/chromium.desktop"] = {"chromium.desktop", "Chromium"};
    // The ID differs from the file name, so code that mixes up ID and path cannot find this app.
    // It is missing from the handlers below, which makes it installed without being a browser.
    apps.entries["/apps/gedit.desktop"] = {"org.gnome.gedit.desktop", "Text Editor"};
    apps.defaults[probe] = "/apps/firefox.desktop";
    apps.handlers[probe] = {"/apps/firefox.desktop", "/apps/chromium.desktop"};
    // These rows lead from an ID back to a path. The editor needs its row most: it is in no
    // handler list, so its ID is the way to find it.
    apps.byID["firefox.desktop"] = "/apps/firefox.desktop";
    apps.byID["chromium.desktop"] = "/apps/chromium.desktop";
    apps.byID["org.gnome.gedit.desktop"] = "/apps/gedit.desktop";
}

} // namespace

TEST(LinkSectionRowsTest, OpenModeAndSessionEntries) {
    BrowsingDefaults defaults = BrowsingDefaults::standard();
    // The first entry names the mode that the defaults resolve to, here a panel. The dash marks
    // the break between two menu sections.
    EXPECT_EQ(sectionTitles(LinkSectionRows::openModeEntries(defaults)),
              (std::vector<std::string>{"Default (In a panel)", "—", "In a browser", "In a panel", "In a window"}));
    // A link with no mode of its own maps to the default entry's value. The loop then sends each
    // explicit mode to its entry value and back, which must return the same mode.
    EXPECT_EQ(LinkSectionRows::openModeValue(std::nullopt), LinkSectionRows::defaultValue);
    for (OpenMode mode : {OpenMode::system, OpenMode::popover, OpenMode::window})
        EXPECT_EQ(LinkSectionRows::openModeOf(LinkSectionRows::openModeValue(mode)), mode);

    Session work(ID<Session>::make(), "Work");
    // This ID goes into no session list, so it plays a stored account that no longer exists.
    ID<Session> gone = ID<Session>::make();
    struct Case {
        std::vector<Session> sessions;
        std::optional<ID<Session>> stored;
        bool isPrivate;
        std::vector<std::string> titles;
        std::string chosenTitle;
    };
    // With no accounts the whole account section goes, along with its dash, so the first row has
    // one break where the others have two. The second row shows that the private flag picks its
    // own entry when no account is stored.
    const std::vector<Case> cases{
        {{}, std::nullopt, false, {"Default", "—", "Private", "New Session…"}, "Default"},
        {{work}, std::nullopt, true, {"Default", "—", "Work", "—", "Private", "New Session…"}, "Private"},
        {{work}, work.id, false, {"Default", "—", "Work", "—", "Private", "New Session…"}, "Work"},
        // A stored account that is gone keeps an entry and stays chosen.
        {{work}, gone, false, {"Default", "—", "Work", gone.uuid.shortLowercase(), "—", "Private", "New Session…"},
         gone.uuid.shortLowercase()},
    };
    for (const Case& c : cases) {
        MenuSections sections = LinkSectionRows::sessionEntries(c.sessions, c.stored);
        EXPECT_EQ(sectionTitles(sections), c.titles);
        // The value comes from one function and the entries from another, so looking it up proves
        // that the two agree. If no entry carried the value, the chosen title would stay empty and
        // the comparison would fail.
        std::string value = LinkSectionRows::sessionValue(c.isPrivate, c.stored);
        std::string chosen;
        for (const auto& section : sections)
            for (const MenuEntry& entry : section)
                if (entry.value == value) chosen = entry.title;
        EXPECT_EQ(chosen, c.chosenTitle);
    }
}

TEST(LinkSectionRowsTest, DefaultBrowserTitleAndBrowserEntries) {
    FakeApps apps;
    BrowsingDefaults defaults = BrowsingDefaults::standard();
    // The catalogue is still empty here, so there is no app to name and the title falls back to
    // words.
    EXPECT_EQ(LinkSectionRows::defaultBrowserTitle(defaults, apps), "your default browser");
    fillLinkApps(apps);
    EXPECT_EQ(LinkSectionRows::defaultBrowserTitle(defaults, apps), "Firefox");
    // A browser set in the defaults goes before the system's own. An ID that leads to no installed
    // app is shown as it stands, as "gone.desktop" is below.
    defaults.browserBundleID = "chromium.desktop";
    EXPECT_EQ(LinkSectionRows::defaultBrowserTitle(defaults, apps), "Chromium");
    defaults.browserBundleID = "gone.desktop";
    EXPECT_EQ(LinkSectionRows::defaultBrowserTitle(defaults, apps), "gone.desktop");

    // A chosen app that is installed but no browser comes last.
    auto listed = LinkSectionRows::browserCandidates(std::string("org.gnome.gedit.desktop"), apps);
    EXPECT_EQ(sectionTitles(LinkSectionRows::browserEntries("Firefox", BrowserCatalog::systemDefault(apps), listed)),
              (std::vector<std::string>{"Default (Firefox)", "—", "Your default browser (Firefox)", "—", "Firefox",
                                        "Chromium", "Text Editor", "—", "Other…"}));
    // An ID that leads to no app adds no candidate, so the two handlers remain.
    EXPECT_EQ(LinkSectionRows::browserCandidates(std::string("gone.desktop"), apps).size(), 2u);
}

// The fixture keeps the fakes, the view and its window together. The order of the fields matters:
// preferences use the executor, the workspace store uses the preferences and the resolver uses the
// store, so each must be declared after what it is built from.
class LinkSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs. That is one way
        // for it to meet a window that was never made.
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        fillLinkApps(apps);
    }
    void TearDown() override {
        // The view goes before its window and before the fakes it was given. Destroying the window
        // then lets go of the reference GTK holds on a toplevel, which resetting the pointer alone
        // does not do.
        view.reset();
        if (window) window->destroy();
        window.reset();
    }

    // Builds the whole editor form round the draft, with this fixture's section in the link slot,
    // and runs the main loop until the form is mapped. The returned section lives in the view, so
    // it must not be used after TearDown.
    LinkSection& show(ShortcutDraft& draft, ShortcutEditorView::Inputs inputs = {}) {
        ShortcutEditorView::Environment environment{
            icons, resolver, executor, [] { return BrowsingDefaults::standard(); }, PageTitle::fetcher(std::make_shared<PageTitle>()), {}};
        ShortcutEditorView::Parts parts;
        parts.linkSection = [this](ShortcutEditorView& form) {
            section = Gtk::make_managed<LinkSection>(form, apps, [this](Gtk::Window*, auto done) {
                ++picks;
                done(pickAnswer);
            });
            return section;
        };
        view = std::make_unique<ShortcutEditorView>(draft, environment, std::move(inputs), parts);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(460, 560);
        window->set_child(*view);
        window->present();
        iterateUntil([this] { return view->get_mapped(); });
        return *section;
    }

    FakeApps apps;
    int picks = 0;
    // Left empty, this is a cancelled dialog; a test sets it to have an app picked.
    std::optional<OpenWithCatalog::Candidate> pickAnswer;
    TemporaryFolder folder;
    ManualExecutor executor;
    PreferencesFile preferences{folder / "settings.json", executor};
    SlackWorkspaceStore slack{preferences};
    // Each app counts as installed, so no claim is turned down for a missing app.
    AppLinkResolver resolver{slack, [](const std::string&) { return true; }};
    IconRenderer icons;
    // Not owned here: it is a managed widget, and it is null until the view asks for its link
    // section.
    LinkSection* section = nullptr;
    std::unique_ptr<ShortcutEditorView> view;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(LinkSectionTest, SessionChoicesWriteTheDraft) {
    Session work(ID<Session>::make(), "Work");
    URLTarget fields;
    // The link starts with an account and a last visited page, so that choosing "Private" has both
    // to clear.
    fields.sessionID = work.id;
    fields.lastVisitedURL = URL::parse("https://example.org/inbox");
    auto draft = openDraft(draftLink("https://example.org", "Mail", fields));
    std::function<void(const Session&)> pending;
    ShortcutEditorView::Inputs inputs;
    inputs.sessions = {work};
    // The callback is kept instead of called, which leaves the test to decide when the new account
    // comes into being.
    inputs.onNewSession = [&](std::function<void(const Session&)> done) { pending = std::move(done); };
    LinkSection& link = show(*draft, inputs);
    EXPECT_TRUE(link.sessionRow().get_visible());
    EXPECT_FALSE(link.browserRow().get_visible());
    EXPECT_EQ(link.session().shownTitle(), "Work");

    link.session().choose("private");
    EXPECT_TRUE(draft->isPrivate());
    EXPECT_EQ(draft->sessionID(), std::nullopt);
    EXPECT_EQ(draft->finished().target.urlTarget()->lastVisitedURL, std::nullopt);
    EXPECT_EQ(link.session().shownTitle(), "Private");

    // A new account changes nothing until it exists.
    link.session().choose("new");
    // Calling an empty std::function throws, so the test stops here if the section never asked for
    // an account.
    ASSERT_TRUE(pending);
    EXPECT_TRUE(draft->isPrivate());
    Session made(ID<Session>::make(), "Travel");
    // The new account is not in the sessions the form was given, so the section has to add it to
    // its list itself. Choosing it also turns private off.
    pending(made);
    EXPECT_FALSE(draft->isPrivate());
    EXPECT_EQ(draft->sessionID(), made.id);
    // Listed by its name at once, not by its id.
    EXPECT_EQ(link.session().shownTitle(), "Travel");

    // Opening in a browser swaps the session row for the browser row. The account stays in the
    // draft while its row is hidden.
    link.opensIn().choose("system");
    EXPECT_EQ(draft->openMode(), OpenMode::system);
    EXPECT_TRUE(link.browserRow().get_visible());
    EXPECT_FALSE(link.sessionRow().get_visible());
    EXPECT_EQ(draft->sessionID(), made.id);
}

// A picker's menu opens with the keyboard on the chosen entry, not on its
// first ("Default").
TEST_F(LinkSectionTest, APickersMenuOpensOnTheChosenEntry) {
    // The chosen account is the second of two, so focus on the first entry or on the first account
    // would both fail the test.
    Session home(ID<Session>::make(), "Home");
    Session work(ID<Session>::make(), "Work");
    URLTarget fields;
    fields.sessionID = work.id;
    auto draft = openDraft(draftLink("https://example.org", "Mail", fields));
    ShortcutEditorView::Inputs inputs;
    inputs.sessions = {home, work};
    LinkSection& link = show(*draft, inputs);
    // Keyboard focus can be checked only in an active window, so nothing after this line would
    // mean anything without it.
    ASSERT_TRUE(iterateUntil([&] { return window->is_active(); }));
    link.session().popup();
    // A radio entry (GTK 4.8 may read it as a plain menu item).
    EXPECT_TRUE(iterateUntil([&] {
        return focusIsOn(*window, GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO, "Work") ||
               focusIsOn(*window, GTK_ACCESSIBLE_ROLE_MENU_ITEM, "Work");
    }, waitLimit));
    link.session().popdown();
}

TEST_F(LinkSectionTest, BrowserPickerOtherAndDefaults) {
    URLTarget fields;
    // Browser mode is set from the start, since the browser row is hidden in the panel mode.
    fields.openMode = OpenMode::system;
    auto draft = openDraft(draftLink("https://example.org", "Docs", fields));
    LinkSection& link = show(*draft);
    EXPECT_EQ(link.browser().shownTitle(), "Default (Firefox)");

    link.browser().choose("chromium.desktop");
    EXPECT_EQ(draft->browserBundleID(), "chromium.desktop");
    // The system's default entry leaves the link without a browser of its own.
    link.browser().choose("");
    EXPECT_EQ(draft->browserBundleID(), std::nullopt);
    // Both "Default" and "Your default browser" leave the draft with no browser, so the picker
    // afterwards shows the first of the two.
    EXPECT_EQ(link.browser().shownTitle(), "Default (Firefox)");

    // A browser is chosen first so that a cancelled dialog has something to leave in place. The
    // answer is still empty at this point: the dialog is asked once, and Chromium stays both in
    // the draft and on the button.
    link.browser().choose("chromium.desktop");
    link.browser().choose(LinkSectionRows::otherValue);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(draft->browserBundleID(), "chromium.desktop");
    EXPECT_EQ(link.browser().shownTitle(), "Chromium");

    // This app is not among the handlers, so picking it makes the list grow from two to three.
    pickAnswer = OpenWithCatalog::Candidate{"org.gnome.gedit.desktop", "Text Editor", "/apps/gedit.desktop", {}};
    link.browser().choose(LinkSectionRows::otherValue);
    EXPECT_EQ(draft->browserBundleID(), "org.gnome.gedit.desktop");
    EXPECT_EQ(link.browser().candidates().back().name, "Text Editor");
    EXPECT_EQ(link.browser().shownTitle(), "Text Editor");
    // Picking the same app again must not list it twice: Firefox, Chromium and Text Editor still
    // make three.
    link.browser().choose(LinkSectionRows::otherValue);
    EXPECT_EQ(link.browser().candidates().size(), 3u);

    // Taken only when the variable names a folder. The picture is made by the "import" command,
    // which captures the root window of an X display.
    if (const char* shots = std::getenv("VELLQUIN_EDITOR_SHOT")) {
        link.browser().popup();
        // The iterations do not block, so the loop ends even when no event is waiting, while the
        // menu gets some turns to draw itself.
        for (int i = 0; i < 30; ++i) g_main_context_iteration(nullptr, false);
        std::string command = "import -window root '";
        command += shots;
        command += "/link-section.png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST_F(LinkSectionTest, WithoutAccountsTheSessionPickerOffersDefaultPrivateAndNew) {
    auto draft = openDraft(draftLink("https://example.org", "Mail"));
    bool asked = false;
    ShortcutEditorView::Inputs inputs;
    // This host takes the request and drops the callback, so no account ever arrives.
    inputs.onNewSession = [&](std::function<void(const Session&)>) { asked = true; };
    LinkSection& link = show(*draft, inputs);
    EXPECT_EQ(sectionTitles(link.session().entries()),
              (std::vector<std::string>{"Default", "—", "Private", "New Session…"}));
    EXPECT_EQ(link.session().shownTitle(), "Default");
    EXPECT_EQ(link.opensIn().shownTitle(), "Default (In a panel)");
    // A host that makes no account leaves the link as it was.
    link.session().choose("new");
    EXPECT_TRUE(asked);
    // The whole shortcut is compared, so a change to any saved field would show, not just one to
    // the session.
    EXPECT_EQ(draft->finished(), draft->original());
    EXPECT_EQ(link.session().shownTitle(), "Default");
}
