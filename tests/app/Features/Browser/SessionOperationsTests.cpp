// The account operations over real stores: deleting an account from its
// detail (pages first, the account out of every bar written at once, then
// its data, never made again), counting and clearing a loopback-cookied
// account's sites, an account that is gone, and where a removal may reach.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/SessionOperations.hpp"
#include "Features/Manager/SessionDetailView.hpp"

#include "BrowserTesting.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

namespace fs = std::filesystem;

// Runs the account operations on real files. Posted work waits in the executor until a test runs
// it, while the web engine answers through the main loop, so a test can look at the state between
// two steps. The files a test needs are written first, then open() builds the store, the browser
// and the operations on them.
class SessionOperationsTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        startWebViews();
    }
    // The order matters: the window's detail refers to the store and calls into the operations,
    // and the browser manages accounts in the store. Each goes before what it uses, and the base
    // fixture's own tear-down comes last.
    void TearDown() override {
        // GTK holds on to a toplevel window until it is destroyed, so dropping the pointer alone
        // would not do. Tests without a detail have no window.
        if (window) window->destroy();
        window.reset();
        browser.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    fs::path dataRoot() const { return support / "WebsiteData"; }
    fs::path cacheRoot() const { return folder / "cache" / "WebsiteData"; }
    // The browser is given the store before its operations are taken. The pointer in operations is
    // null until then and must not be used once browser is dropped.
    void open() {
        store = makeStore();
        browser = BrowserModule::make(executor, directory(), cacheRoot());
        browser->manageAccounts(*store);
        operations = browser->accounts();
    }
    // These calls go to the browser's own operations, looked up when the detail makes them.
    SessionDetailView::Operations viewOperations() {
        SessionDetailView::Operations ops;
        ops.siteCount = [this](ID<Session> id, std::function<void(std::optional<std::size_t>)> done) {
            operations->siteCount(id, std::move(done));
        };
        ops.clearData = [this](ID<Session> id, std::function<void()> done) {
            operations->clearSessionData(id, std::move(done));
        };
        ops.deleteSession = [this](ID<Session> id) { operations->deleteSession(id); };
        return ops;
    }
    // The detail is managed by the window, so the reference holds only as long as the window does.
    // Each question is answered with yes inside the call and its title is kept, so an operation
    // that asks first goes straight on.
    SessionDetailView& showDetail(ID<Session> id) {
        auto* detail = Gtk::make_managed<SessionDetailView>(id, *store, executor, viewOperations());
        detail->ask = [this](const SessionQuestion& question, std::function<void(bool)> answer) {
            asked.push_back(question.title);
            answer(true);
        };
        window = std::make_unique<Gtk::Window>();
        window->set_child(*detail);
        window->present();
        return *detail;
    }
    // The posted work (the executor's) and the engine's answers (the main
    // loop's), until the condition holds.
    bool runUntil(const std::function<bool()>& condition) {
        // The main loop does not run the executor, so its pending work is run at each look at the
        // condition.
        return spinUntil([&] {
            executor.runPending();
            return condition();
        });
    }
    // This reads the bar's file and not the store in memory. An unreadable file also gives false,
    // so a false answer alone does not prove the account is gone from a bar that reads.
    bool barNames(const std::string& fileName, ID<Session> account) {
        std::optional<Library> library = read<Library>(fileName);
        return library && library->sessionIDsInUse().contains(account);
    }

    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<BrowserModule> browser;
    SessionOperations* operations = nullptr;
    std::vector<std::string> asked;
    std::unique_ptr<Gtk::Window> window;
};

} // namespace

TEST_F(SessionOperationsTest, DeletingDropsPagesThenTheAccountEverywhereThenItsDataForGood) {
    const ID<Session> mail = ID<Session>::make();
    const ID<Session> kept = ID<Session>::make();
    writeBars({{"Work", "library.json"}, {"Home", "library-0000000b.json"}});
    write("sessions.json", SessionIndex({Session(mail, "Mail", 0), Session(kept, "Kept", 1)}));
    // The account is used both directly and inside a group, so taking it out has to reach nested
    // shortcuts.
    write("library.json", Library(1, {webShortcut("inbox", mail), groupShortcut("g", {webShortcut("m", mail)})}));
    write("library-0000000b.json", Library(1, {webShortcut("other", mail), webShortcut("k", kept)}));
    open();
    const fs::path data = dataRoot() / mail.uuid.text();
    const fs::path cache = cacheRoot() / mail.uuid.text();
    std::vector<std::string> steps;
    // The hook looks at the store at the moment of the call. The recorded text ends in "while the
    // account is there" only if the pages are dropped before the account is.
    operations->dropPages = [&](ID<Session> id) {
        steps.push_back("drop " + std::string(id == mail ? "mail" : "other") +
                        (store->knownSessionIDs().contains(id) ? " while the account is there" : ""));
    };

    SessionDetailView& detail = showDetail(mail);
    // The count opens the account's store, which makes its folders.
    ASSERT_TRUE(runUntil([&] { return detail.siteCount().has_value(); }));
    // The folder has to be there first, or its absence later would prove nothing.
    ASSERT_TRUE(fs::exists(data));
    // The question is answered inside this call, so the dropped pages and the written files can be
    // checked right after it, without running the executor.
    detail.deleteSession();
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete \u201CMail\u201D?"}));
    EXPECT_EQ(steps, (std::vector<std::string>{"drop mail while the account is there"}));

    // Written at once, with no write delay passed: the accounts file and
    // every bar.
    std::vector<Session> onDisk = sessionsOnDisk();
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk[0].id, kept);
    EXPECT_FALSE(barNames("library.json", mail));
    EXPECT_FALSE(barNames("library-0000000b.json", mail));
    // The other account on the same bar stays, which also shows that this file still reads.
    EXPECT_TRUE(barNames("library-0000000b.json", kept));

    // The data goes on the next turn, and the detail, still showing the
    // account that is gone, never makes it again.
    EXPECT_TRUE(fs::exists(data));
    executor.runPending();
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(cache));
    // The result is not checked here, because the next line shows the actual text if the wait runs
    // out.
    spinUntil([&] { return detail.header().get_text() == "Session"; });
    EXPECT_EQ(detail.header().get_text(), "Session");
    EXPECT_EQ(detail.deleteButton(), nullptr);
    // Whatever the gone account's detail had set going comes before the
    // answer to a count the detail asks for later.
    detail.showSession(kept);
    ASSERT_TRUE(runUntil([&] { return detail.siteCount().has_value(); }));
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(cache));
    // Neither the late answers nor the detail opened a session for the deleted account again.
    EXPECT_FALSE(browser->sessions().holds(mail));
}

// One page of the account sets a cookie, which makes one site to count. Clearing then has to empty
// the count and ask for a reload of that account's pages.
TEST_F(SessionOperationsTest, ACookiedAccountCountsOneSiteThenNoneYetAfterClear) {
    LoopbackServer server;
    server.answer("/page", htmlPage("<body>cookies</body>"));
    const ID<Session> account = ID<Session>::make();
    writeBars({{"Work", "library.json"}});
    write("sessions.json", SessionIndex({Session(account, "Shop", 0)}));
    open();
    std::vector<std::optional<ID<Session>>> reloaded;
    operations->reloadPages = [&](std::optional<ID<Session>> id) { reloaded.push_back(id); };

    URLTarget target;
    target.url = *URL::parse(server.url("/page"));
    target.sessionID = account;
    auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    ASSERT_TRUE(loadAndWait(*page));
    // With a max-age the cookie is a lasting one and not one that ends with the browsing session.
    runInPage(page->webView().view(), "document.cookie = 'kept=yes; max-age=3600; path=/'");
    // Reading it back makes sure the cookie was taken before any site is counted.
    ASSERT_EQ(runInPage(page->webView().view(), "document.cookie"), "kept=yes");

    SessionDetailView& detail = showDetail(account);
    ASSERT_TRUE(runUntil([&] { return detail.siteCount().has_value(); }));
    EXPECT_EQ(detail.holdsLine()->get_text(), "1 site");

    detail.clearData();
    EXPECT_EQ(asked, (std::vector<std::string>{"Clear this session's data?"}));
    // Clearing is done for this test once the reload was asked for and the detail has a count to
    // show.
    ASSERT_TRUE(runUntil([&] { return !reloaded.empty() && detail.siteCount().has_value(); }));
    EXPECT_EQ(detail.holdsLine()->get_text(), "None yet");
    // One clear asks for exactly one reload, and it names the account.
    EXPECT_EQ(reloaded, (std::vector<std::optional<ID<Session>>>{account}));
    // The page is torn down while the browser that made it still exists.
    page->tearDown();
}

// The id is in no accounts file. Both calls must still answer, so that a caller is not left
// waiting, but must not open a store, since opening one makes folders.
TEST_F(SessionOperationsTest, AnAccountThatIsGoneIsNeitherCountedNorClearedAndGetsNoFolder) {
    writeBars({{"Work", "library.json"}});
    open();
    const ID<Session> gone = ID<Session>::make();
    // The outer optional is empty until the answer comes; the inner one is empty when the answer
    // is that there is no count.
    std::optional<std::optional<std::size_t>> counted;
    bool cleared = false;
    operations->siteCount(gone, [&](std::optional<std::size_t> sites) { counted = sites; });
    operations->clearSessionData(gone, [&] { cleared = true; });
    EXPECT_FALSE(counted) << "answered later, not inside the call";
    ASSERT_TRUE(runUntil([&] { return counted.has_value() && cleared; }));
    EXPECT_EQ(*counted, std::nullopt);
    EXPECT_FALSE(browser->sessions().holds(gone));
    EXPECT_FALSE(fs::exists(dataRoot() / gone.uuid.text()));
    EXPECT_FALSE(fs::exists(cacheRoot() / gone.uuid.text()));
}

// Two places for a link are tried: the account's own folder, where the link is removed and the
// call succeeds, and the folder above it, where the call refuses and returns false.
TEST_F(SessionOperationsTest, ARemovalNeverFollowsALinkOutOfTheWebsiteDataFolders) {
    open();
    SessionStores& stores = browser->sessions();
    const fs::path outside = folder / "outside";
    const ID<Session> linked = ID<Session>::make();
    fs::create_directories(outside / "inner");
    writeText(outside / "inner" / "precious", "keep");

    // A link in the account's place goes itself; what it leads to stays.
    fs::create_directories(dataRoot());
    fs::create_directory_symlink(outside / "inner", dataRoot() / linked.uuid.text());
    EXPECT_TRUE(stores.remove(linked));
    // symlink_status looks at the link itself, where exists on the path would look at what it
    // leads to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dataRoot() / linked.uuid.text())));
    EXPECT_EQ(readText(outside / "inner" / "precious"), "keep");

    // A "WebsiteData" that is itself a link is not gone through.
    const ID<Session> behind = ID<Session>::make();
    fs::create_directories(outside / behind.uuid.text());
    writeText(outside / behind.uuid.text() / "cookies.sqlite", "keep");
    // The place has to be free before the link can be made there.
    fs::remove_all(cacheRoot());
    fs::create_directories(cacheRoot().parent_path());
    fs::create_directory_symlink(outside, cacheRoot());
    EXPECT_FALSE(stores.remove(behind));
    EXPECT_EQ(readText(outside / behind.uuid.text() / "cookies.sqlite"), "keep");
}
