/*
 * Exercises Opener from the outside: a fixture wires it to a real library store in a temporary
 * folder, to a recording workspace and to a Shortcut runner, and the tests then open shortcuts of
 * different kinds. A test reads what happened in several places: the Outcome that open() returns,
 * the lines the workspace recorded, the alerts, the caught error log, lastFailure() and, where a
 * bookmark is made again, the library. The workspace, alerts and log gather entries across opens,
 * so table tests clear the ones they check before each row. Much of the set-up belongs to one
 * Opener, and building a new one through makeOpener drops it.
 */
#include "Features/Opening/Opener.hpp"

#include "Features/Opening/RootAccess.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Library/BookmarkCodec.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "OpeningFakes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace vellquin::testing {
namespace {

// Starts with a space because tests put the shortcut's name in front: "Old" gives "Old cannot be
// found. It may have been deleted, ...".
constexpr const char* notFoundTail = " cannot be found. It may have been deleted, or be on a disk that is not connected.";

// Fixture shared by all the tests here. Members are built before SetUp runs, so the log is already
// being caught when the store is created.
class OpenerTest : public ::testing::Test {
protected:
    // Makes the two folders first: "support" is handed to the store, and "items" is where item()
    // writes. The opener comes last because it is built on *store.
    void SetUp() override {
        std::filesystem::create_directory(folder / "support");
        std::filesystem::create_directory(folder / "items");
        store = LibraryStore::standard(SupportDirectory(folder / "support", false), executor);
        makeOpener(std::make_shared<ShortcutsEvents>());
    }

    // Replaces the current opener with a new one. Anything set on the old one, such as reach,
    // windows or lastFailure(), goes with it, so a test must set those after this call. Without a
    // panel argument the opener has no panel browser.
    void makeOpener(std::shared_ptr<AppleShortcutRunning> runner,
                    std::optional<Opener::PanelBrowser> panel = std::nullopt) {
        opener = std::make_unique<Opener>(*store, std::move(panel), workspace, std::move(runner), bookmarks);
        // Alerts become "title | sentence" lines. The hook captures the fixture and not the
        // opener, so an alert raised late would still show up in the list.
        opener->showAlert = [this](const std::string& title, const std::string& sentence) {
            alerts.push_back(title + " | " + sentence);
        };
    }

    // A file in the items folder; its real path.
    std::string item(const std::string& name) {
        auto path = folder / "items" / name;
        writeText(path, "x");
        return path.string();
    }
    // Puts a new file in place of the old one, so the path names another inode.
    void replace(const std::string& path) {
        // The new file is written while the old one still exists, so the two cannot share an
        // inode; the rename then puts it at the old path. Writing into the old file would keep its
        // inode, and the bookmark would not become stale.
        writeText(path + ".new", "y");
        std::filesystem::rename(path + ".new", path);
    }
    // Signed with keyOf(9) while the fixture's own key is keyOf(7), so the signature does not
    // verify here although the path is real.
    Bookmark bookmarkOfAnotherInstall(const std::string& path) { return *BookmarkCodec::make(path, keyOf(9)); }
    // Expected lines take the URI text from Workspace::fileURL, since the temporary folder's path
    // is known only when the test runs.
    std::string fileURI(const std::string& path) { return Workspace::fileURL(path)->text(); }

    Shortcut fileShortcut(const std::string& name, const Bookmark& bookmark,
                          std::optional<std::string> openWith = std::nullopt) {
        return Shortcut(ID<Shortcut>(), name, Target::file(FileTarget(bookmark, std::move(openWith))));
    }
    Shortcut appShortcut(const std::string& name, const std::string& id, std::optional<Bookmark> bookmark) {
        return Shortcut(ID<Shortcut>(), name, Target::app(AppTarget(id, std::move(bookmark))));
    }
    // The address must parse, as the result of URL::parse is dereferenced unchecked. A null mode
    // stands for a shortcut that names no mode.
    Shortcut webShortcut(const std::string& name, const std::string& address, std::optional<OpenMode> mode,
                         std::optional<std::string> browser = std::nullopt) {
        URLTarget target{.url = *URL::parse(address), .openMode = mode, .browserBundleID = std::move(browser)};
        return Shortcut(ID<Shortcut>(), name, Target::url(target));
    }
    // Adds the shortcut to the library and hands back the same value, id included. The caller's
    // copy stays as it was when the opener later rewrites the library, so a test can compare old
    // with new.
    Shortcut stored(Shortcut shortcut) {
        store->mutate([&](Library& library) { library.add(shortcut); });
        return shortcut;
    }
    // Reads the bookmark as the library holds it now. Null can mean an unknown id, an app target
    // without a bookmark, or a target of another kind, which is why callers assert on the result
    // before using it.
    std::optional<Bookmark> storedBookmark(const ID<Shortcut>& id) {
        auto found = store->library().find(id);
        if (!found) return std::nullopt;
        if (auto* file = found->target.fileTarget()) return file->bookmark;
        if (auto* app = found->target.appTarget()) return app->bookmark;
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the store
    // whose files lie in it, and the opener goes before the store it was built on.
    TemporaryFolder folder;
    // Shared by the library store and the grant store. No test here drives it, so what they check
    // has to be visible without running it.
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    // The key of this install in the tests. Bookmarks minted here verify, while those signed with
    // keyOf(9) do not.
    BookmarkAccess bookmarks{keyOf(7)};
    std::unique_ptr<Opener> opener;
    std::vector<std::string> alerts;
    LogCatcher log;
};

// Tried both with and without a point, since neither form may reach the workspace. The outcome is
// nothing rather than failed, so no alert and no last failure may appear.
TEST_F(OpenerTest, GroupsAndDividersOpenNothing) {
    auto group = Shortcut(ID<Shortcut>(), "Work", Target::group(GroupTarget{}));
    EXPECT_EQ(opener->open(group, X11Placement::Point{1, 2}), Opener::Outcome::nothing());
    EXPECT_EQ(opener->open(Shortcut::divider("—")), Opener::Outcome::nothing());
    EXPECT_TRUE(workspace->calls.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(opener->lastFailure(), std::nullopt);
}

TEST_F(OpenerTest, AnInstalledAppStartsByItsIdWithoutLookingAtItsBookmark) {
    workspace->installed["org.gnome.Calculator"] = "/apps/org.gnome.Calculator.desktop";
    // Three arbitrary bytes and a path that does not exist: if the opener relied on this bookmark,
    // the launch could not succeed. The last check shows it was not rewritten either.
    Bookmark foreign(Bytes{1, 2, 3}, "/nowhere/calc.desktop");
    auto calc = stored(appShortcut("Calculator", "org.gnome.Calculator", foreign));

    EXPECT_EQ(opener->open(calc), Opener::Outcome::opened());
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"launch /apps/org.gnome.Calculator.desktop (front)"});
    EXPECT_EQ(storedBookmark(calc.id), foreign);
}

// The installed table stays empty, so the lookup by id finds nothing and the bookmark is the only
// way left. Each row closes that way differently, yet the same sentence must come out as outcome,
// last failure, alert and log line.
TEST_F(OpenerTest, AnAppThatIsGoneReportsOneSentence) {
    struct Row {
        const char* name;
        std::optional<Bookmark> bookmark;
    };
    // Minted while the file exists and removed afterwards, so the bookmark is properly signed but
    // leads to nothing.
    auto missing = bookmarks.mint(item("gone.desktop"));
    std::filesystem::remove(missing.displayPath);
    const Row rows[] = {
        {"no bookmark", std::nullopt},
        {"a bookmark of nothing", missing},
        {"a bookmark of another install, no granted folders", bookmarkOfAnotherInstall(item("other.desktop"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Alerts and errors pile up across rows; without clearing, the comparison with a list of
        // one would fail from the second row on.
        alerts.clear();
        log.errors.clear();
        auto calc = appShortcut("Calculator", "org.gnome.Calculator", row.bookmark);
        const std::string sentence = "Calculator is not installed any more.";
        EXPECT_EQ(opener->open(calc), Opener::Outcome::failed(sentence));
        EXPECT_EQ(opener->lastFailure(), sentence);
        EXPECT_EQ(alerts, std::vector<std::string>{"Calculator | " + sentence});
        EXPECT_EQ(log.errors, std::vector<std::string>{"open Calculator: " + sentence});
    }
    // Covers all the rows together, since the calls are not cleared in the loop: none of them may
    // have tried a launch.
    EXPECT_TRUE(workspace->calls.empty());
}

// Nothing is installed under the id, so the launch must come from the bookmark's path. The entry
// is replaced after minting, which makes the bookmark stale, and the library must then hold one
// that resolves as current for the same path.
TEST_F(OpenerTest, AnAppFoundOnlyThroughAStaleBookmarkStartsAndGetsAFreshOne) {
    const std::string entry = item("tool.desktop");
    auto tool = stored(appShortcut("Tool", "org.example.Tool", bookmarks.mint(entry)));
    replace(entry);

    EXPECT_EQ(opener->open(tool), Opener::Outcome::opened());
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"launch " + entry + " (front)"});
    auto fresh = storedBookmark(tool.id);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(BookmarkCodec::resolve(*fresh, bookmarks.key()).status, BookmarkCodec::Status::current);
    EXPECT_EQ(fresh->displayPath, entry);
}

// The same file is opened twice: first without a chosen app, which uses the workspace's plain
// open(url), then with one, whose id is looked up in the installed table and passed on as a
// desktop entry path.
TEST_F(OpenerTest, AFileOpensWithItsDefaultAppOrTheChosenOne) {
    const std::string path = item("Report.pdf");
    workspace->installed["org.gnome.Evince"] = "/apps/evince.desktop";
    EXPECT_EQ(opener->open(fileShortcut("Report", bookmarks.mint(path))), Opener::Outcome::opened());
    EXPECT_EQ(opener->open(fileShortcut("Report", bookmarks.mint(path), "org.gnome.Evince")),
              Opener::Outcome::opened());
    // The recorder adds " (front)" when the configuration activates. It is absent here, so a file
    // opened in a chosen app does not ask to come to the front, unlike an app launch or a page in
    // a chosen browser.
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"open " + fileURI(path),
                                                          "open " + fileURI(path) + " with /apps/evince.desktop"}));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(opener->lastFailure(), std::nullopt);
}

// A folder target yields the same plain "open" line as a file without a chosen app.
TEST_F(OpenerTest, FoldersTakeTheFilesRoad) {
    auto path = (folder / "items").string();
    auto shortcut = Shortcut(ID<Shortcut>(), "Items", Target::folder(FileTarget(bookmarks.mint(path))));
    EXPECT_EQ(opener->open(shortcut), Opener::Outcome::opened());
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + fileURI(path)});
}

// A half success: the file opens, so the outcome is opened and there is neither alert nor error
// line, but lastFailure() still carries a sentence. A non-null last failure therefore does not
// prove that the open failed.
TEST_F(OpenerTest, AFileWhoseChosenAppIsGoneOpensWithTheDefaultAndLeavesANote) {
    const std::string path = item("Report.pdf");
    EXPECT_EQ(opener->open(fileShortcut("Report", bookmarks.mint(path), "org.gone.App")), Opener::Outcome::opened());
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + fileURI(path)});
    EXPECT_EQ(opener->lastFailure(),
              "The app chosen for Report is not installed any more; opened with the default instead.");
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(OpenerTest, FileFailuresHaveTheirOwnSentences) {
    const std::string path = item("Report.pdf");
    auto good = bookmarks.mint(path);
    auto gone = bookmarks.mint(item("Old.pdf"));
    std::filesystem::remove(gone.displayPath);

    EXPECT_EQ(opener->open(fileShortcut("Old", gone)), Opener::Outcome::failed(std::string("Old") + notFoundTail));
    // The recording workspace now answers false to open(url), so the file is found but not opened,
    // which has a sentence of its own.
    workspace->opens = false;
    EXPECT_EQ(opener->open(fileShortcut("Report", good)), Opener::Outcome::failed("Report could not be opened."));
    EXPECT_EQ(alerts, (std::vector<std::string>{std::string("Old | Old") + notFoundTail,
                                                "Report | Report could not be opened."}));
    // Only the latest sentence is kept, while the alerts hold both in order.
    EXPECT_EQ(opener->lastFailure(), "Report could not be opened.");
}

TEST_F(OpenerTest, AStaleFileBookmarkIsMadeAgainAndWrittenBack) {
    const std::string path = item("Notes.txt");
    auto notes = stored(fileShortcut("Notes", bookmarks.mint(path)));
    // Minted before replace(), like the stored one, so both are stale in the same way and differ
    // only in whether the library knows their id.
    auto elsewhere = fileShortcut("Notes elsewhere", bookmarks.mint(path)); // not in the showing library
    replace(path);
    const Library before = store->library();

    // The stale bookmark still opens its file by path, but there is no entry to write a new one
    // to, so the library must equal the copy taken before.
    EXPECT_EQ(opener->open(elsewhere), Opener::Outcome::opened());
    EXPECT_EQ(store->library(), before);

    EXPECT_EQ(opener->open(notes), Opener::Outcome::opened());
    auto fresh = storedBookmark(notes.id);
    ASSERT_TRUE(fresh);
    // notes is the caller's copy from before the open and still holds the old bookmark, so the
    // inequality shows that the library's own entry was changed.
    EXPECT_NE(*fresh, notes.target.fileTarget()->bookmark);
    EXPECT_EQ(BookmarkCodec::resolve(*fresh, bookmarks.key()).status, BookmarkCodec::Status::current);
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"open " + fileURI(path), "open " + fileURI(path)}));
}

// The path of a bookmark that does not verify is put to reach. Inside a granted folder the file
// opens and the library gets a bookmark signed with this install's key; outside, the open fails as
// if the file were missing.
TEST_F(OpenerTest, ABookmarkWithABadSignatureGoesThroughTheGrantedFolders) {
    const std::string granted = (folder / "items").string();
    const std::string path = item("Plan.txt");
    const std::string outside = (folder / "Elsewhere.txt").string();
    writeText(outside, "x");
    RootGrantStore grants(std::nullopt, 0.4, executor);
    RootAccess access(grants, bookmarks);
    grants.add(bookmarks.mint(granted));
    // Captures locals by reference while the opener belongs to the fixture, so this hook may be
    // used only within the test body.
    opener->reach = [&](const std::string& p) { return access.reach(p); };

    auto plan = stored(fileShortcut("Plan", Bookmark(BookmarkCodec::encode(path, 1, 2, keyOf(9)), path)));
    EXPECT_EQ(opener->open(plan), Opener::Outcome::opened());
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + fileURI(path)});
    auto fresh = storedBookmark(plan.id);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(bookmarks.verify(*fresh));
    EXPECT_EQ(fresh->displayPath, path);

    // Built just like the first bookmark and its file exists too; only the location differs,
    // beside "items" and not in it.
    auto away = fileShortcut("Away", Bookmark(BookmarkCodec::encode(outside, 1, 2, keyOf(9)), outside));
    EXPECT_EQ(opener->open(away), Opener::Outcome::failed(std::string("Away") + notFoundTail));
    // Still the one call from Plan: nothing outside the granted folders was handed on.
    EXPECT_EQ(workspace->calls.size(), 1u);
}

TEST_F(OpenerTest, ABookmarkThatNoLongerVerifiesAfterTheKeyWasReplacedSaysSo) {
    // Budget, Photos and the tool entry really exist on disk, and reach is not set, so the
    // signature alone stands in the way of opening them.
    const std::string path = item("Budget.ods");
    std::filesystem::create_directory(folder / "items" / "Photos");
    const std::string photos = (folder / "items" / "Photos").string();
    // Signed with the key that was set aside.
    auto file = fileShortcut("Budget", bookmarkOfAnotherInstall(path));
    Shortcut album(ID<Shortcut>(), "Photos", Target::folder(FileTarget(bookmarkOfAnotherInstall(photos))));

    const std::string tool = item("tool.desktop");
    auto app = appShortcut("Tool", "org.example.NotInstalled", bookmarkOfAnotherInstall(tool));
    struct Row {
        const char* name;
        bool keyReplaced;
        std::string budget;
        std::string photos;
        std::string tool;
    };
    // Both rows open the same three shortcuts. Only the flag differs, and it decides between the
    // sentence about the key, with file, folder or app to match the target, and the ordinary one.
    const Row rows[] = {
        {"the key was replaced", true,
         "Budget can\u2019t be opened because Vellquin\u2019s key for files and folders was damaged and has been "
         "replaced. Choose the file again.",
         "Photos can\u2019t be opened because Vellquin\u2019s key for files and folders was damaged and has been "
         "replaced. Choose the folder again.",
         "Tool can\u2019t be opened because Vellquin\u2019s key for files and folders was damaged and has been "
         "replaced. Choose the app again."},
        {"the key was never replaced", false, std::string("Budget") + notFoundTail, std::string("Photos") + notFoundTail,
         "Tool is not installed any more."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The opener has to be built again after this, so that it is made with the new key state.
        bookmarks = BookmarkAccess(keyOf(7), row.keyReplaced);
        makeOpener(std::make_shared<ShortcutsEvents>());
        EXPECT_EQ(opener->open(file), Opener::Outcome::failed(row.budget));
        EXPECT_EQ(opener->open(album), Opener::Outcome::failed(row.photos));
        EXPECT_EQ(opener->open(app), Opener::Outcome::failed(row.tool));
    }
    // A missing item is missing whatever happened to the key.
    auto gone = bookmarks.mint(item("Gone.txt"));
    // This bookmark was signed with keyOf(7), the key still in use after the next step, so it
    // verifies and fails only because the file is gone.
    std::filesystem::remove(gone.displayPath);
    bookmarks = BookmarkAccess(keyOf(7), true);
    makeOpener(std::make_shared<ShortcutsEvents>());
    EXPECT_EQ(opener->open(fileShortcut("Gone", gone)), Opener::Outcome::failed(std::string("Gone") + notFoundTail));
    EXPECT_TRUE(workspace->calls.empty());
}

TEST_F(OpenerTest, ABadSignatureCountsOnlyForThePathThePersonSees) {
    // The signed-looking record names a file outside; the display path is
    // what the person chose and what the granted folders are asked about.
    const std::string shown = item("Shown.txt");
    const std::string hidden = (folder / "Hidden.txt").string();
    writeText(hidden, "x");
    std::vector<std::string> asked;
    // Grants whatever it is asked for, so the test turns on which path is asked: asking about the
    // hidden file would have opened that one instead.
    opener->reach = [&](const std::string& p) {
        asked.push_back(p);
        return std::optional<Bookmark>(bookmarks.mint(p));
    };
    // The encoded record names Hidden.txt while the display path names Shown.txt, and the key is
    // the foreign one.
    auto shortcut = fileShortcut("Shown", Bookmark(BookmarkCodec::encode(hidden, 1, 2, keyOf(9)), shown));
    EXPECT_EQ(opener->open(shortcut), Opener::Outcome::opened());
    EXPECT_EQ(asked, std::vector<std::string>{shown});
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + fileURI(shown)});
}

TEST_F(OpenerTest, AddressesThroughTheSystem) {
    workspace->installed["firefox"] = "/apps/firefox.desktop";
    struct Row {
        const char* name;
        Shortcut shortcut;
        bool systemOpens;
        std::vector<std::string> calls;
        Opener::Outcome outcome;
        std::optional<std::string> lastFailure;
    };
    const std::string noBrowser =
        "The browser chosen for Docs is not installed any more; opened with your default instead.";
    // The chosen browser counts only for http and https; other addresses go to the system even if
    // a browser or the popover mode is set. When the browser is gone and the system fails as well,
    // the failure replaces the note about the browser. Script and data addresses are refused
    // before the workspace is asked, though it would accept them, and "DATA:" shows that letter
    // case does not matter while the sentence keeps the address as written.
    const Row rows[] = {
        {"system mode", webShortcut("Docs", "https://docs.example/", OpenMode::system), true,
         {"open https://docs.example/"}, Opener::Outcome::opened(), std::nullopt},
        {"not http(s), whatever the mode", webShortcut("Mail", "mailto:a@example.com", OpenMode::popover), true,
         {"open mailto:a@example.com"}, Opener::Outcome::opened(), std::nullopt},
        {"the chosen browser", webShortcut("Docs", "https://docs.example/", OpenMode::system, "firefox"), true,
         {"open https://docs.example/ with /apps/firefox.desktop (front)"}, Opener::Outcome::opened(), std::nullopt},
        {"a chosen browser is for web pages only: mail",
         webShortcut("Mail", "mailto:a@example.com", OpenMode::system, "firefox"), true, {"open mailto:a@example.com"},
         Opener::Outcome::opened(), std::nullopt},
        {"a chosen browser is for web pages only: a link into an app",
         webShortcut("Call", "zoommtg://join?confno=1", OpenMode::popover, "firefox"), true,
         {"open zoommtg://join?confno=1"}, Opener::Outcome::opened(), std::nullopt},
        {"the chosen browser is gone", webShortcut("Docs", "https://docs.example/", OpenMode::system, "gone"), true,
         {"open https://docs.example/"}, Opener::Outcome::opened(), noBrowser},
        {"nothing opens it", webShortcut("Docs", "https://docs.example/", OpenMode::system, "gone"), false,
         {"open https://docs.example/"},
         Opener::Outcome::failed("Nothing on this computer can open https://docs.example/."),
         "Nothing on this computer can open https://docs.example/."},
        {"a script address is never handed on", webShortcut("Click me", "javascript:alert(1)", std::nullopt), true, {},
         Opener::Outcome::failed("Vellquin does not hand javascript:alert(1) to another app."),
         "Vellquin does not hand javascript:alert(1) to another app."},
        {"nor an inline one", webShortcut("Pic", "DATA:text/html,<b>x</b>", OpenMode::system), true, {},
         Opener::Outcome::failed("Vellquin does not hand DATA:text/html,<b>x</b> to another app."),
         "Vellquin does not hand DATA:text/html,<b>x</b> to another app."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new opener for each row starts with no last failure, so the sentence of one row cannot
        // satisfy or break the next. The workspace is shared, so its calls and its answer are set
        // again as well.
        makeOpener(std::make_shared<ShortcutsEvents>());
        workspace->calls.clear();
        workspace->opens = row.systemOpens;
        EXPECT_EQ(opener->open(row.shortcut), row.outcome);
        EXPECT_EQ(workspace->calls, row.calls);
        EXPECT_EQ(opener->lastFailure(), row.lastFailure);
    }
}

TEST_F(OpenerTest, TheRefusalOfAnAddressIsTheSentenceOpeningItWouldReport) {
    // Makes canOpen answer false for gopher. This affects only the question, since the recorder's
    // open(url) does not look at this set.
    workspace->unclaimed = {"gopher"};
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {"https://docs.example/", std::nullopt},
        {"HTTP://docs.example/", std::nullopt},
        {"mailto:a@example.com", std::nullopt},
        {"about:blank", std::nullopt},
        {"javascript:alert(1)", "Vellquin does not hand javascript:alert(1) to another app."},
        {"JavaScript:alert(1)", "Vellquin does not hand JavaScript:alert(1) to another app."},
        {"data:text/html,x", "Vellquin does not hand data:text/html,x to another app."},
        {"blob:https://a.example/1", "Vellquin does not hand blob:https://a.example/1 to another app."},
        {"about:config", "Vellquin does not hand about:config to another app."},
        {"gopher://old.example/", "Nothing on this computer can open gopher://old.example/."},
    };
    for (const auto& [address, refusal] : rows) {
        EXPECT_EQ(opener->refusal(*URL::parse(address)), refusal) << address;
        // Skips the addresses without a refusal, and gopher too: the recorder would accept gopher
        // on open, so that sentence can be checked only through refusal().
        if (!refusal || refusal->starts_with("Nothing")) continue;
        // Opening it says the same and hands nothing on.
        workspace->calls.clear();
        EXPECT_EQ(opener->open(webShortcut("X", address, OpenMode::system)), Opener::Outcome::failed(*refusal)) << address;
        EXPECT_TRUE(workspace->calls.empty()) << address;
    }
}

TEST_F(OpenerTest, PagesGoToThePanelAWindowOrTheBrowser) {
    std::vector<std::string> shown;
    Opener::PanelBrowser panel{
        .show = [&](const Shortcut& s, X11Placement::Point at) {
            shown.push_back("panel " + s.name + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
            return true;
        },
        .anchorFallback = [](const Shortcut&) -> Opener::Anchor { return std::nullopt; },
    };
    std::set<std::string> openWindows;
    // isOpen ignores the id and is true once the set holds anything, so the name inserted further
    // down acts only as a switch.
    Opener::WindowBrowser windows{
        .isOpen = [&](const ID<Shortcut>&) { return !openWindows.empty(); },
        .front = [&](const ID<Shortcut>&) { shown.push_back("front"); },
        .show = [&](const Shortcut& s, const URLTarget&) {
            shown.push_back("window " + s.name);
            return true;
        },
    };
    auto page = webShortcut("Page", "https://page.example/", OpenMode::popover);
    auto windowed = webShortcut("Wide", "https://wide.example/", OpenMode::window);

    // Until the browser hosts exist, pages open in the system's browser.
    EXPECT_EQ(opener->open(page, X11Placement::Point{5, 6}), Opener::Outcome::opened());
    EXPECT_EQ(opener->open(windowed), Opener::Outcome::opened());
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"open https://page.example/", "open https://wide.example/"}));

    // The hosts are added in this order because makeOpener builds a new opener, which would lose a
    // windows value set before it.
    makeOpener(std::make_shared<ShortcutsEvents>(), panel);
    opener->windows = windows;
    EXPECT_EQ(opener->open(page, X11Placement::Point{5, 6}), Opener::Outcome::opened());
    // No point is given and the panel's fallback has none either, so the popover page ends up in a
    // window.
    EXPECT_EQ(opener->open(page), Opener::Outcome::opened()); // no point: a window
    EXPECT_EQ(opener->open(windowed, X11Placement::Point{5, 6}), Opener::Outcome::opened());
    // From here a window counts as open, so the page that went to the panel before, with the same
    // point, is now brought to the front and not shown again.
    openWindows.insert("Page");
    EXPECT_EQ(opener->open(page, X11Placement::Point{5, 6}), Opener::Outcome::opened());
    EXPECT_EQ(shown, (std::vector<std::string>{"panel Page at 5,6", "window Page", "window Wide", "front"}));
    // The two calls are those made before the hosts were set; with them in place nothing more went
    // to the system's browser.
    EXPECT_EQ(workspace->calls.size(), 2u);
}

// With the browser's module missing, a page is said not to open, in the
// panel and in a window alike, and nothing is handed on in its place.
TEST_F(OpenerTest, APageSaysSoWhenTheBrowserCannotBeLoaded) {
    // A host whose show answers false differs from having no host: with none, the page goes to the
    // system's browser, but here the open must fail. The first open takes the panel and the
    // second, in window mode, the window host.
    makeOpener(std::make_shared<ShortcutsEvents>(),
               Opener::PanelBrowser{
                   .show = [](const Shortcut&, X11Placement::Point) { return false; },
                   .anchorFallback = [](const Shortcut&) -> Opener::Anchor { return std::nullopt; },
               });
    opener->windows = Opener::WindowBrowser{
        .isOpen = [](const ID<Shortcut>&) { return false; },
        .front = [](const ID<Shortcut>&) {},
        .show = [](const Shortcut&, const URLTarget&) { return false; },
    };
    const Opener::Outcome missing =
        Opener::Outcome::failed("Page did not open: Vellquin's browser could not be loaded.");
    EXPECT_EQ(opener->open(webShortcut("Page", "https://page.example/", OpenMode::popover), X11Placement::Point{5, 6}),
              missing);
    EXPECT_EQ(opener->open(webShortcut("Page", "https://page.example/", OpenMode::window)), missing);
    EXPECT_TRUE(workspace->calls.empty());
}

// The shortcut names no mode and the caller gives no point, yet the page still goes to the panel,
// at the point its fallback supplies.
TEST_F(OpenerTest, ThePanelTakesTheFallbackPointWhenTheCallerHasNone) {
    std::vector<std::string> shown;
    makeOpener(std::make_shared<ShortcutsEvents>(),
               Opener::PanelBrowser{
                   .show = [&](const Shortcut&, X11Placement::Point at) {
                       shown.push_back(std::to_string(at.x) + "," + std::to_string(at.y));
                       return true;
                   },
                   .anchorFallback = [](const Shortcut&) -> Opener::Anchor { return X11Placement::Point{9, 1}; },
               });
    EXPECT_EQ(opener->open(webShortcut("Page", "https://page.example/", std::nullopt)), Opener::Outcome::opened());
    EXPECT_EQ(shown, std::vector<std::string>{"9,1"});
}

// Uses the ShortcutsEvents runner from SetUp. The link ends up at the workspace's open(url) like
// any other address, so its failure is worded the same way.
TEST_F(OpenerTest, AppleShortcutsAreUnavailableHereAndTheirLinksGoToTheSystem) {
    auto morning = webShortcut("Morning", "shortcuts://run-shortcut?name=Morning", std::nullopt);
    EXPECT_EQ(opener->open(morning), Opener::Outcome::opened());
    workspace->opens = false;
    const std::string sentence = "Nothing on this computer can open shortcuts://run-shortcut?name=Morning.";
    EXPECT_EQ(opener->open(morning), Opener::Outcome::failed(sentence));
    // Two equal lines, because the recorder writes the call down before answering; only the second
    // open failed, hence the single alert.
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"open shortcuts://run-shortcut?name=Morning",
                                                          "open shortcuts://run-shortcut?name=Morning"}));
    EXPECT_EQ(alerts, std::vector<std::string>{"Morning | " + sentence});
}

TEST_F(OpenerTest, ARunnerThatAnswersLaterReportsOnItsOwn) {
    struct Row {
        const char* name;
        AppleShortcutRun answer;
        std::vector<std::string> alerts;
    };
    // Running and cancelling are both silent; the other two answers raise an alert titled with the
    // shortcut's name, Wake, while the not-found sentence names Morning, taken from the link's
    // query.
    const Row rows[] = {
        {"ran", AppleShortcutRun::ran(), {}},
        {"cancelled", AppleShortcutRun::cancelled(), {}},
        {"not found", AppleShortcutRun::notFound(), {"Wake | There is no Shortcut called Morning on this computer."}},
        {"failed", AppleShortcutRun::failed("The Shortcut stopped with an error (-1712)."),
         {"Wake | The Shortcut stopped with an error (-1712)."}},
    };
    auto wake = webShortcut("Wake", "shortcuts://run-shortcut?name=Morning", OpenMode::popover);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.clear();
        // With false the runner keeps the callback until finish(), so open() must return opened
        // before the result is known, and any alert can come only afterwards.
        auto runner = std::make_shared<FakeShortcutRunner>(row.answer, false);
        makeOpener(runner);
        EXPECT_EQ(opener->open(wake), Opener::Outcome::opened());
        EXPECT_TRUE(alerts.empty());
        runner->finish();
        EXPECT_EQ(runner->names, std::vector<std::string>{"Morning"});
        EXPECT_EQ(alerts, row.alerts);
    }

    auto runner = std::make_shared<FakeShortcutRunner>(AppleShortcutRun::notFound(), false);
    makeOpener(runner);
    opener->open(wake);
    // Drops what the last row left behind, so the final check sees only what the late answer
    // causes.
    alerts.clear();
    // The runner, held here by its own pointer, outlives the opener and still calls back. The
    // answer must then do nothing: the alert hook writes to the fixture's list, so a late alert
    // would be seen there.
    opener.reset();
    runner->finish();
    EXPECT_TRUE(alerts.empty());
}

TEST_F(OpenerTest, ARunnerThatAnswersAtOnceFailsTheOpenItself) {
    // With true the runner calls back inside run(), before open() returns, so the same answer can
    // become the outcome itself.
    auto runner = std::make_shared<FakeShortcutRunner>(AppleShortcutRun::notFound(), true);
    makeOpener(runner);
    const std::string sentence = "There is no Shortcut called Morning on this computer.";
    EXPECT_EQ(opener->open(webShortcut("Wake", "shortcuts://run-shortcut?name=Morning", std::nullopt)),
              Opener::Outcome::failed(sentence));
    EXPECT_EQ(alerts, std::vector<std::string>{"Wake | " + sentence});
    EXPECT_TRUE(workspace->calls.empty());
}

// What the desktop says at the launch is the open's failure, told as the
// person's alert and the caller's sentence; an answer after the open
// returned is only logged.
TEST_F(OpenerTest, ALaunchTheDesktopRefusesIsTold) {
    workspace->installed["calc"] = "/apps/calc.desktop";
    workspace->installed["firefox"] = "/apps/firefox.desktop";
    const std::string why = "Its desktop entry gives no command to run.";
    // answersLater is still false, so each completion gets this error during the open call, in
    // time to become the outcome.
    workspace->completionError = why;
    struct Row {
        const char* name;
        Shortcut shortcut;
        std::string sentence;
    };
    // An app that does not start is described as such; for a file or a page the sentence says that
    // the app chosen for it did not start. The desktop's own reason follows in each row.
    const Row rows[] = {
        {"an app", appShortcut("Calc", "calc", std::nullopt), "Calc couldn\u2019t be started. " + why},
        {"a file with a chosen app", fileShortcut("Notes", bookmarks.mint(item("n.txt")), "calc"),
         "Notes couldn\u2019t be opened: the app chosen for it did not start. " + why},
        {"a page in a chosen browser", webShortcut("Docs", "https://d.example/", OpenMode::system, "firefox"),
         "Docs couldn\u2019t be opened: the app chosen for it did not start. " + why},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.clear();
        EXPECT_EQ(opener->open(row.shortcut), Opener::Outcome::failed(row.sentence));
        EXPECT_EQ(alerts, std::vector<std::string>{row.shortcut.name + " | " + row.sentence});
    }

    // Completions now wait in pending, so open() returns opened before the error arrives.
    workspace->answersLater = true;
    alerts.clear();
    log.errors.clear();
    EXPECT_EQ(opener->open(appShortcut("Calc", "calc", std::nullopt)), Opener::Outcome::opened());
    ASSERT_EQ(workspace->pending.size(), 1u);
    // Delivers the error after the open has returned. It reaches the log under the entry's path
    // and not the shortcut's name, and no alert follows.
    workspace->pending[0](why);
    EXPECT_EQ(log.errors, std::vector<std::string>{"not started: /apps/calc.desktop: " + why});
    EXPECT_TRUE(alerts.empty());
}

// While the desktop's defaults cannot be read, what goes to a default app
// fails in the refusal's words; an app itself, or one chosen, still starts.
TEST_F(OpenerTest, WhileTheDefaultsCannotBeReadOnlyDefaultOpensAreRefused) {
    workspace->installed["calc"] = "/apps/calc.desktop";
    workspace->installed["firefox"] = "/apps/firefox.desktop";
    const std::string refused = "The desktop\u2019s default apps can\u2019t be used while /x.desktop is not a regular file.";
    // The workspace's answer to open(url) stays true, so a failing row can owe its failure only to
    // this refusal.
    workspace->refusal = refused;
    struct Row {
        const char* name;
        Shortcut shortcut;
        bool starts;
    };
    const Row rows[] = {
        {"an installed app", appShortcut("Calc", "calc", std::nullopt), true},
        {"a file with a chosen app", fileShortcut("Notes", bookmarks.mint(item("n.txt")), "calc"), true},
        {"a file with the default app", fileShortcut("Plain", bookmarks.mint(item("p.txt")), std::nullopt), false},
        {"a page in a chosen browser", webShortcut("Docs", "https://d.example/", OpenMode::system, "firefox"), true},
        {"a page in the default browser", webShortcut("Web", "https://w.example/", OpenMode::system, std::nullopt),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.clear();
        workspace->calls.clear();
        EXPECT_EQ(opener->open(row.shortcut), row.starts ? Opener::Outcome::opened() : Opener::Outcome::failed(refused));
        EXPECT_EQ(alerts.size(), row.starts ? 0u : 1u);
        // A refused open leaves no line at all: the refusal is heeded before the workspace is
        // asked to open, not after it has failed.
        EXPECT_EQ(workspace->calls.size(), row.starts ? 1u : 0u);
    }
}

// Both opens fail with the same sentence. The first changes the last failure from none to that
// sentence and signals once; the second changes nothing and stays quiet, though the person is
// still alerted each time.
TEST_F(OpenerTest, LastFailureTellsItsObserversOfChangesOnly) {
    int told = 0;
    opener->lastFailureChanged().connect([&] { ++told; });
    auto gone = appShortcut("Calc", "calc", std::nullopt);
    opener->open(gone);
    opener->open(gone);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(alerts.size(), 2u);
}

} // namespace
} // namespace vellquin::testing
