// A shortcut's context-menu rows: which rows each kind of shortcut and host
// gets, their titles, order and check marks as whole trees, what each row
// calls, and how rows become tray rows.

#include "Core/ShortcutMenu.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Support/NumberText.hpp"

#include "app/Features/MenuBar/MenuRowsText.hpp"
#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

// Any non-empty bytes will do. The fixture's apps and symbols carry them, which is why their rows
// end in [img] in the expected trees.
const std::vector<std::uint8_t> picture{0x89};

ShortcutMenu::App app(const std::string& bundleID, const std::string& name) {
    return ShortcutMenu::App{bundleID, name, picture};
}

// The desktop these tests see: two browsers in the catalogue, a third
// installed one, Firefox the default; files open in a text editor or an
// office suite, folders in Files or a terminal.
class ShortcutMenuTest : public ::testing::Test {
protected:
    // Fills the shared Apps object with fixed answers, so that the menus do not depend on what is
    // installed on the machine running the tests.
    void SetUp() override {
        ShortcutMenu::Apps& apps = *apps_;
        const std::vector<ShortcutMenu::App> catalogue{app("org.mozilla.firefox", "Firefox"),
                                                       app("chromium", "Chromium")};
        // Can be looked up by id but is not in the catalogue. A shortcut that names it therefore
        // tests the row added for a chosen browser which the catalogue leaves out.
        const ShortcutMenu::App late = app("org.gnome.Epiphany", "Web");
        apps.browsers = [catalogue](std::size_t limit) {
            // The expectation sits inside the callback, so a menu built with another limit fails
            // in whichever test built it.
            EXPECT_EQ(limit, 12u);
            return catalogue;
        };
        // An id that matches neither the catalogue nor the late browser gives nullopt, which is
        // how the tests stand in for a browser that has been uninstalled.
        apps.browser = [catalogue, late](const std::string& id) -> std::optional<ShortcutMenu::App> {
            for (const auto& browser : catalogue)
                if (browser.desktopID == id) return browser;
            if (id == late.desktopID) return late;
            return std::nullopt;
        };
        apps.systemDefaultBrowser = [catalogue] { return catalogue.front(); };
        apps.app = [](const std::string& id) -> std::optional<ShortcutMenu::App> {
            if (id == "com.apple.finder") return app(id, "Files");
            if (id == "org.mozilla.firefox") return app(id, "Firefox");
            return std::nullopt;
        };
        apps.appForURL = [](const URL&) { return app("org.mozilla.firefox", "Firefox"); };
        // Captures the fixture rather than a copy of the list, so fileApps is read when a menu is
        // built and a test can still change it after SetUp. Folders get their own fixed pair
        // whatever fileApps holds.
        apps.openWith = [this](const FileTarget&, Target::Kind kind, std::size_t limit) {
            EXPECT_EQ(limit, 12u);
            if (kind == Target::Kind::folder) {
                return std::vector<ShortcutMenu::App>{app("com.apple.finder", "Files"),
                                                      app("org.gnome.Terminal", "Terminal")};
            }
            return fileApps;
        };
        apps.symbol = [](std::string_view) { return picture; };
    }

    // A context as a status item of the showing bar fills it, recording
    // every callback.
    ShortcutMenu::Context statusItemContext(const Shortcut& shortcut) {
        ShortcutMenu::Context context{.shortcut = shortcut};
        context.apps = apps_;
        context.sessions = {Session(work, "Work"), Session(ID<Session>::make(), "Home")};
        // Files, apps and pages that cannot be shown in a popover keep browsing, currentSize,
        // onOpen and onSize unset. A test that needs those rows has to start from a web page.
        if (const URLTarget* page = shortcut.target.urlTarget(); page && page->supportsPopover()) {
            context.browsing = page->resolved(BrowsingDefaults::standard());
            // The checked size follows the open mode: a page set to open in a window is compared
            // by its window size, the others by their popover size. With the standard defaults the
            // popover size is the Phone row, 390 × 760.
            context.currentSize = context.browsing->openMode == OpenMode::window ? context.browsing->windowSize
                                                                                : context.browsing->popoverSize;
            context.onOpen = [this](OpenMode mode) { calls.push_back("open " + std::string(rawValue(mode))); };
            context.onSize = [this](ContentSize size) {
                calls.push_back("size " + NumberText::rounded(size.width) + "x" + NumberText::rounded(size.height));
            };
        }
        // Set for every kind of shortcut, yet the expected trees of pages and apps have no Open In
        // section: the callback alone does not bring those rows.
        context.onOpenFile = [this] { calls.push_back("open file"); };
        context.onChange = [this](const ShortcutChange& change) { calls.push_back(describe(change)); };
        context.onEdit = [this] { calls.push_back("edit"); };
        return context;
    }

    // Turns a change into one short line, so that a test can compare changes and openings in a
    // single list, order included. Kinds without a case of their own become "other change", which
    // would fail any row that expects a specific text.
    static std::string describe(const ShortcutChange& change) {
        using Kind = ShortcutChange::Kind;
        switch (change.kind()) {
        // The first star opens the pointer to the payload, the second the optional inside it. Open
        // mode, agent, zoom and ad blocking must therefore carry a value here; a test that sends a
        // cleared one needs a branch for it first.
        case Kind::openMode: return "mode " + std::string(rawValue(**change.value<std::optional<OpenMode>>()));
        case Kind::account: {
            const auto* account = change.value<ShortcutChange::Account>();
            // Private is looked at before the session id, so an account change that carries both
            // reads as private. With neither, it is the default account.
            if (account->isPrivate) return "account private";
            return "account " + (account->sessionID ? account->sessionID->uuid.text() : std::string("default"));
        }
        case Kind::browser:
        case Kind::openWith: {
            // Both kinds carry an optional id, and an empty one prints as "default". That is how
            // the tests tell a return to the default from the choice of a named app.
            const auto& id = *change.value<std::optional<std::string>>();
            return std::string(change.kind() == Kind::browser ? "browser " : "open with ") + id.value_or("default");
        }
        case Kind::userAgent: return "agent " + std::string(rawValue(**change.value<std::optional<BrowserAgent>>()));
        // Zoom is stored as a factor and printed as a percentage: 1.25 becomes "zoom 125".
        case Kind::pageZoom: return "zoom " + NumberText::rounded(100 * **change.value<std::optional<double>>());
        // std::to_string turns a bool into 0 or 1, hence "blocks ads 0" for switching off.
        case Kind::blocksAds: return "blocks ads " + std::to_string(**change.value<std::optional<bool>>());
        case Kind::showInMenuBar: return "in menu bar " + std::to_string(*change.value<bool>());
        case Kind::staysOnTop: return "on top " + std::to_string(*change.value<bool>());
        default: return "other change";
        }
    }

    // Kept as a member because tests assign it to shortcuts and expect it in the recorded text.
    // The Home session gets a new id with each context, so no test can refer to it.
    ID<Session> work = ID<Session>::make();
    std::vector<std::string> calls;
    std::vector<ShortcutMenu::App> fileApps{app("org.gnome.TextEditor", "Text Editor"),
                                            app("libreoffice-writer", "LibreOffice Writer")};
    // Contexts are handed this pointer, while tests change the object behind it.
    std::shared_ptr<ShortcutMenu::Apps> apps_ = std::make_shared<ShortcutMenu::Apps>();
};

Shortcut pageOpening(const std::string& name, std::optional<OpenMode> mode) {
    Shortcut shortcut = webShortcut(name);
    shortcut.target.urlTarget()->openMode = mode;
    return shortcut;
}

// Kinds other than folder make a file target. Leaving openWith empty means the default app, which
// the menu checks as "Default App" for a file.
Shortcut file(const std::string& name, Target::Kind kind, std::optional<std::string> openWith = std::nullopt) {
    FileTarget target(Bookmark({}, "/home/me/" + name), std::move(openWith));
    return Shortcut(ID<Shortcut>::make(), name,
                    kind == Target::Kind::folder ? Target::folder(target) : Target::file(target));
}

// The options of a page shown by the app, as the defaults leave them, the
// panel's size checked.
const std::string pageOptions = "  Session >\n"
                                "    Default ✓\n"
                                "    —\n"
                                "    Work ·\n"
                                "    Home ·\n"
                                "    —\n"
                                "    Private ·\n"
                                "  Size >\n"
                                "    Phone  390 × 760 ✓\n"
                                "    Tablet  820 × 900 ·\n"
                                "    Desktop  1200 × 800 ·\n"
                                "  Browser Agent >\n"
                                "    Default ✓\n"
                                "    Chrome ·\n"
                                "    Firefox ·\n"
                                "    Safari on iPad ·\n"
                                "    Safari on iPhone ·\n"
                                "  Page Appearance >\n"
                                "    System ✓\n"
                                "    Light ·\n"
                                "    Dark ·\n"
                                "    Dark, even where the site has none ·\n"
                                "  Zoom >\n"
                                "    50% ·\n"
                                "    75% ·\n"
                                "    90% ·\n"
                                "    100% ✓\n"
                                "    110% ·\n"
                                "    125% ·\n"
                                "    150% ·\n"
                                "    175% ·\n"
                                "    200% ·\n"
                                "    250% ·\n"
                                "    300% ·\n"
                                "  Links That Open a New Window >\n"
                                "    In the same page ·\n"
                                "    In a new window ·\n"
                                "    In your browser ✓\n"
                                "  Block Ads and Trackers ✓\n"
                                "  Reload Every Open ·\n"
                                "  Keep Playing When Closed ·\n";

// Compares each menu as one text, so a missing, added, moved or wrongly checked row fails, at any
// depth. In the expected trees ✓ and · are rows that are on and off, > opens a submenu, # heads a
// section and — is a separator; two spaces mark each level.
TEST_F(ShortcutMenuTest, WholeMenusByTargetAndHost) {
    // A page opening in a browser, up to the menu-bar row.
    const std::string inBrowser = "Open in Your Browser ✓ [img]\n"
                                  "Open in a Panel · [img]\n"
                                  "Open in a Window · [img]\n"
                                  "# Shortcut Settings\n"
                                  "  Browser >\n"
                                  "    Default (Firefox) ✓ [img]\n"
                                  "    —\n"
                                  "    Firefox · [img]\n"
                                  "    Chromium · [img]\n";
    // The page options when the host gives no size.
    std::string unsized = pageOptions;
    const std::string checkedPhone = "Phone  390 × 760 ✓";
    // The same options with no size checked, for hosts that clear currentSize. If the Phone row in
    // pageOptions is reworded, find returns npos and replace throws, so both texts have to change
    // together.
    unsized.replace(unsized.find(checkedPhone), checkedPhone.size(), "Phone  390 × 760 ·");
    struct Case {
        const char* name;
        ShortcutMenu::Context context;
        std::string expected;
    };
    ShortcutMenu::Context member = statusItemContext(pageOpening("member", OpenMode::system));
    // A group member has no menu-bar row of its own: its expected tree is that of the ungrouped
    // page without "Remove from Panel".
    member.isGroupMember = true;
    ShortcutMenu::Context shownInWindow = statusItemContext(pageOpening("window", OpenMode::window));
    shownInWindow.isWindow = true;
    // The helper has already filled in the window size. Clearing it must remove the check mark but
    // keep the Size submenu, since onSize is still set. isWindow is what adds "Always on Top".
    shownInWindow.currentSize.reset();
    // A browser window's own chrome: no opening of files, no menu-bar row
    // when the page sits in a group.
    ShortcutMenu::Context windowChrome = statusItemContext(pageOpening("chrome", OpenMode::window));
    windowChrome.onOpenFile = nullptr;
    windowChrome.isWindow = true;
    windowChrome.isGroupMember = true;
    windowChrome.currentSize.reset();
    Shortcut hidden = appShortcut("Terminal");
    // Turns the menu-bar row round: it reads "Show in Panel" here and "Remove from Panel" for
    // shortcuts that are already there.
    hidden.isInMenuBar = false;
    // The zoommtg scheme belongs to an app rather than to a web page, so the expected tree has
    // neither open-mode rows nor page options. The parse result is dereferenced unchecked, so the
    // literal must stay a valid URL.
    Shortcut link(ID<Shortcut>::make(), "Zoom call", Target::url(URLTarget{.url = *URL::parse("zoommtg://join")}));

    const std::vector<Case> cases{
        {"web page in the panel", statusItemContext(pageOpening("news", OpenMode::popover)),
         "Open in Your Browser · [img]\n"
         "Open in a Panel ✓ [img]\n"
         "Open in a Window · [img]\n"
         "# Shortcut Settings\n" +
             pageOptions +
             "  Remove from Panel\n"
             "—\n"
             "Edit Shortcut…\n"},
        {"web page in a window that shows it", shownInWindow,
         "Open in Your Browser · [img]\n"
         "Open in a Panel · [img]\n"
         "Open in a Window ✓ [img]\n"
         "# Shortcut Settings\n" +
             unsized +
             "  Always on Top ·\n"
             "  Remove from Panel\n"
             "—\n"
             "Edit Shortcut…\n"},
        {"web page opening in a browser", statusItemContext(pageOpening("mail", OpenMode::system)),
         inBrowser + "  Remove from Panel\n"
         "—\n"
         "Edit Shortcut…\n"},
        {"group member opening in a browser", member,
         inBrowser + "—\n"
         "Edit Shortcut…\n"},
        {"a browser window's chrome", windowChrome,
         "Open in Your Browser · [img]\n"
         "Open in a Panel · [img]\n"
         "Open in a Window ✓ [img]\n"
         "# Shortcut Settings\n" +
             unsized +
             "  Always on Top ·\n"
             "—\n"
             "Edit Shortcut…\n"},
        {"file", statusItemContext(file("report.pdf", Target::Kind::file)),
         "# Open In\n"
         "  Default App ✓ [img]\n"
         "  Text Editor · [img]\n"
         "  LibreOffice Writer · [img]\n"
         "# Shortcut Settings\n"
         "  Remove from Panel\n"
         "—\n"
         "Edit Shortcut…\n"},
        {"folder opening in a terminal", statusItemContext(file("src", Target::Kind::folder, "org.gnome.Terminal")),
         "# Open In\n"
         "  Files · [img]\n"
         "  Terminal ✓ [img]\n"
         "# Shortcut Settings\n"
         "  Remove from Panel\n"
         "—\n"
         "Edit Shortcut…\n"},
        {"app without its own tray item", statusItemContext(hidden),
         "# Shortcut Settings\n"
         "  Show in Panel\n"
         "—\n"
         "Edit Shortcut…\n"},
        {"link into an app", statusItemContext(link),
         "# Shortcut Settings\n"
         "  Remove from Panel\n"
         "—\n"
         "Edit Shortcut…\n"},
        {"group: its own menu's last row edits it", statusItemContext(groupShortcut("Work", {appShortcut("A")})),
         "# Shortcut Settings\n"
         "  Remove from Panel\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(ShortcutMenu::rows(row.context)), row.expected);
    }
}

// Takes callbacks away from a fully wired page menu, one combination per case, and checks that the
// rows depending on them go too, without leaving an empty section or a stray separator.
TEST_F(ShortcutMenuTest, RowsLeftOutForWhatTheHostCannotDo) {
    struct Case {
        const char* name;
        std::function<void(ShortcutMenu::Context&)> edit;
        std::string expected;
    };
    // In the second case onOpen is still set, yet the open-mode rows disappear: they store a
    // choice as well as opening the page, so they need onChange.
    const std::vector<Case> cases{
        {"no change and no edit: nothing",
         [](ShortcutMenu::Context& c) {
             c.onChange = nullptr;
             c.onEdit = nullptr;
         },
         ""},
        {"only edit: a separator and the edit row", [](ShortcutMenu::Context& c) { c.onChange = nullptr; },
         "—\nEdit Shortcut…\n"},
        {"no size callback: no Size submenu, no open-mode rows without open",
         [](ShortcutMenu::Context& c) {
             c.onSize = nullptr;
             c.onOpen = nullptr;
             // With no edit callback the separator above the edit row goes as well, so the
             // expected text ends at the menu-bar row.
             c.onEdit = nullptr;
         },
         "# Shortcut Settings\n" +
             std::string(pageOptions)
                 .erase(pageOptions.find("  Size >"), pageOptions.find("  Browser Agent") - pageOptions.find("  Size >")) +
             "  Remove from Panel\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ShortcutMenu::Context context = statusItemContext(pageOpening("news", OpenMode::popover));
        row.edit(context);
        EXPECT_EQ(text(ShortcutMenu::rows(context)), row.expected);
    }
}

// Chooses one row by its titles, from the outermost section inwards, and compares everything the
// host was told. Rows that both store and open must report the change first and the opening
// second, as in "mode window", "open window".
TEST_F(ShortcutMenuTest, EachRowCallsItsCallbacks) {
    struct Case {
        const char* name;
        Shortcut shortcut;
        std::vector<std::string> path;
        std::vector<std::string> expected;
    };
    Shortcut onTop = pageOpening("top", OpenMode::window);
    // Starts switched on, so choosing the row must send false. A row that always sent true would
    // pass with a shortcut that starts switched off.
    onTop.target.urlTarget()->staysOnTop = true;
    // Switches send the opposite of the value in force, not of one stored on the shortcut: ad
    // blocking is on by default, so its row sends 0. Default rows send an empty choice rather than
    // an id, and so does Files for a folder, which is why both read "default".
    const std::vector<Case> cases{
        {"open mode: the change, then the opening", pageOpening("news", OpenMode::popover), {"Open in a Window"},
         {"mode window", "open window"}},
        {"size", pageOpening("news", OpenMode::popover), {"Shortcut Settings", "Size", "Tablet  820 × 900"}, {"size 820x900"}},
        {"account", pageOpening("news", OpenMode::popover), {"Shortcut Settings", "Session", "Work"},
         {"account " + work.uuid.text()}},
        {"private", pageOpening("news", OpenMode::popover), {"Shortcut Settings", "Session", "Private"}, {"account private"}},
        {"default account", pageOpening("news", OpenMode::popover), {"Shortcut Settings", "Session", "Default"},
         {"account default"}},
        {"agent", pageOpening("news", OpenMode::popover), {"Shortcut Settings", "Browser Agent", "Firefox"}, {"agent firefox"}},
        {"zoom", pageOpening("news", OpenMode::popover), {"Shortcut Settings", "Zoom", "125%"}, {"zoom 125"}},
        {"a switch sends the opposite", pageOpening("news", OpenMode::popover), {"Shortcut Settings", "Block Ads and Trackers"},
         {"blocks ads 0"}},
        {"always on top", onTop, {"Shortcut Settings", "Always on Top"}, {"on top 0"}},
        {"browser", pageOpening("mail", OpenMode::system), {"Shortcut Settings", "Browser", "Chromium"}, {"browser chromium"}},
        {"default browser", pageOpening("mail", OpenMode::system), {"Shortcut Settings", "Browser", "Default (Firefox)"},
         {"browser default"}},
        {"open with an app: the change, then the opening", file("notes.txt", Target::Kind::file),
         {"Open In", "Text Editor"}, {"open with org.gnome.TextEditor", "open file"}},
        {"open with the default app", file("notes.txt", Target::Kind::file), {"Open In", "Default App"},
         {"open with default", "open file"}},
        {"open a folder in Files", file("src", Target::Kind::folder), {"Open In", "Files"},
         {"open with default", "open file"}},
        {"menu bar", appShortcut("A"), {"Shortcut Settings", "Remove from Panel"}, {"in menu bar 0"}},
        {"edit", appShortcut("A"), {"Edit Shortcut…"}, {"edit"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The fixture lives for the whole loop, so calls left from the previous row would
        // otherwise be counted in this one.
        calls.clear();
        ShortcutMenu::Context context = statusItemContext(row.shortcut);
        // Set for all cases because "Always on Top" appears for a window. The other rows are found
        // by title, so an extra row does not disturb them.
        context.isWindow = true;
        const std::vector<ShortcutMenu::Row> rows = ShortcutMenu::rows(context);
        choose(rows, row.path);
        EXPECT_EQ(calls, row.expected);
    }
}

// Changes one choice on a page, then compares just the submenu it concerns. The cases cover
// choices that match one row, two competing choices, and values that no row stands for, where even
// Default must stay unchecked.
TEST_F(ShortcutMenuTest, CheckMarksFollowTheShortcutsOwnChoices) {
    struct Case {
        const char* name;
        std::function<void(URLTarget&)> edit;
        std::vector<std::string> submenu;
        std::string expected;
    };
    const std::string noAgent = "Browser Agent >\n  Default ·\n  Chrome ·\n  Firefox ·\n  Safari on iPad ·\n  Safari on iPhone ·\n";
    const std::vector<Case> cases{
        {"a private page checks only Private, even with an account",
         [this](URLTarget& t) {
             // The account is set together with private on purpose: Private has to win, and Work
             // must not be checked beside it.
             t.sessionID = work;
             t.isPrivate = true;
         },
         {"Shortcut Settings", "Session"},
         "Session >\n  Default ·\n  —\n  Work ·\n  Home ·\n  —\n  Private ✓\n"},
        {"an account checks its row", [this](URLTarget& t) { t.sessionID = work; }, {"Shortcut Settings", "Session"},
         "Session >\n  Default ·\n  —\n  Work ✓\n  Home ·\n  —\n  Private ·\n"},
        {"a custom agent checks no row",
         [](URLTarget& t) {
             t.userAgent = BrowserAgent::custom;
             t.customUserAgent = "Robot/1.0";
         },
         {"Shortcut Settings", "Browser Agent"}, noAgent},
        {"a zoom between steps checks no row", [](URLTarget& t) { t.pageZoom = 1.3; }, {"Shortcut Settings", "Zoom"},
         "Zoom >\n  50% ·\n  75% ·\n  90% ·\n  100% ·\n  110% ·\n  125% ·\n  150% ·\n  175% ·\n  200% ·\n  250% ·\n  "
         "300% ·\n"},
        {"a chosen browser outside the catalogue comes last, checked",
         [](URLTarget& t) {
             // The Browser submenu belongs to pages that open in a browser. The loop starts from a
             // popover page, so without this line the submenu would not be found.
             t.openMode = OpenMode::system;
             // Resolved by id through apps.browser, since the catalogue holds just Firefox and
             // Chromium. The row "Web" is then added after them.
             t.browserBundleID = "org.gnome.Epiphany";
         },
         {"Shortcut Settings", "Browser"},
         "Browser >\n  Default (Firefox) · [img]\n  —\n  Firefox · [img]\n  Chromium · [img]\n  Web ✓ [img]\n"},
        {"a chosen browser no longer installed checks no row",
         [](URLTarget& t) {
             t.openMode = OpenMode::system;
             // The fixture knows no such id, so there is no row to add or check. Default stays
             // unchecked too, because the shortcut still names a browser.
             t.browserBundleID = "com.example.gone";
         },
         {"Shortcut Settings", "Browser"},
         "Browser >\n  Default (Firefox) · [img]\n  —\n  Firefox · [img]\n  Chromium · [img]\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Shortcut shortcut = pageOpening("news", OpenMode::popover);
        // The edit has to come before the context is made: statusItemContext resolves the browsing
        // options from the target at that moment, and a later change would not reach them.
        row.edit(*shortcut.target.urlTarget());
        const std::vector<ShortcutMenu::Row> rows = ShortcutMenu::rows(statusItemContext(shortcut));
        const std::optional<ShortcutMenu::Row> found = find(rows, row.submenu);
        ASSERT_TRUE(found.has_value());
        // The submenu is printed as a root of its own, so its rows are indented by two spaces here
        // and by four in the whole menus.
        EXPECT_EQ(text({*found}), row.expected);
    }
}

// The two parts run in this order because the second empties all the app lookups, which the file
// menu in the first still needs.
TEST_F(ShortcutMenuTest, AppsTheDesktopCannotName) {
    // The catalogue finds no app for the file: no "Open In" section.
    fileApps.clear();
    EXPECT_EQ(text(ShortcutMenu::rows(statusItemContext(file("data.bin", Target::Kind::file)))),
              "# Shortcut Settings\n  Remove from Panel\n—\nEdit Shortcut…\n");

    // No default browser anywhere, no catalogue, no symbols: plain rows.
    *apps_ = {};
    // Every function in Apps is empty now, but the object still exists, so a menu must check each
    // function before calling it. The Default row loses the browser's name in brackets, and with
    // no catalogue the separator below it goes too.
    EXPECT_EQ(text(ShortcutMenu::rows(statusItemContext(pageOpening("mail", OpenMode::system)))),
              "Open in Your Browser ✓\n"
              "Open in a Panel ·\n"
              "Open in a Window ·\n"
              "# Shortcut Settings\n"
              "  Browser >\n"
              "    Default ✓\n"
              "  Remove from Panel\n"
              "—\n"
              "Edit Shortcut…\n");
}

TEST_F(ShortcutMenuTest, RowsGetFreshIdsOnEveryBuild) {
    const ShortcutMenu::Context context = statusItemContext(appShortcut("A"));
    const std::vector<ShortcutMenu::Row> first = ShortcutMenu::rows(context);
    const std::vector<ShortcutMenu::Row> second = ShortcutMenu::rows(context);
    // Asserted rather than expected, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(first[i].id, second[i].id);
    // An app shortcut's menu has three top rows, the settings section, the separator and the edit
    // row, so index 1 exists. Ids must differ within one build as well as between builds.
    EXPECT_NE(first[0].id, first[1].id);
}

} // namespace
} // namespace vellquin::testing
