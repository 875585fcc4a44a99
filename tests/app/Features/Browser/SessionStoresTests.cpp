// The accounts' website data on disk: one session per account, the app's
// own default one, ephemeral private ones, and the removal of folders that
// no account and no bar uses, and what is set aside when an account's
// folder is not a folder.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/SessionStores.hpp"
#include "Features/Browser/WebViewFactory.hpp"

#include "BrowserTesting.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

namespace fs = std::filesystem;

// Gives the tests a data root and a cache root inside the fixture's temporary library. Some tests
// build SessionStores on them directly, others go through BrowserModule to include the timing, the
// bars and the log.
class SessionStoresTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        startWebViews();
    }
    fs::path dataRoot() const { return support / "WebsiteData"; }
    fs::path cacheRoot() const { return folder / "cache" / "WebsiteData"; }
    // Makes an account's two folders with a file in each.
    void makeStoreFolders(const std::string& name) {
        for (const fs::path& root : {dataRoot(), cacheRoot()}) {
            fs::create_directories(root / name);
            writeText(root / name / "cookies.sqlite", "kept");
        }
    }
    // True only if both folders exist. A false answer may leave one behind, so the tests for a
    // removal look at each root by itself.
    bool hasFolders(const std::string& name) const {
        return fs::exists(dataRoot() / name) && fs::exists(cacheRoot() / name);
    }
    // The order of the answer is kept, so a comparison also checks how the ids are sorted.
    std::vector<std::string> identifierTexts(const SessionStores& stores) const {
        std::vector<std::string> texts;
        for (const UUID& uuid : stores.allIdentifiers()) texts.push_back(uuid.text());
        return texts;
    }
};

} // namespace

// Sessions are compared by address: the same account must get the very same object back, since its
// pages share cookies through it, and another account must not.
TEST_F(SessionStoresTest, EachAccountHasOneSessionInItsOwnFolders) {
    SessionStores stores(dataRoot(), cacheRoot());
    ID<Session> mail = ID<Session>::make();
    ID<Session> work = ID<Session>::make();
    auto first = stores.store(mail);
    EXPECT_EQ(stores.store(mail).get(), first.get());
    // The second argument asks for a private session; false is the same as leaving it out.
    EXPECT_EQ(stores.store(mail, false).get(), first.get());
    EXPECT_NE(stores.store(work).get(), first.get());
    EXPECT_FALSE(webkit_network_session_is_ephemeral(first.get()));
    // WebKit can store credentials lastingly for a session that is not ephemeral, and here that is
    // expected to be off.
    EXPECT_FALSE(webkit_network_session_get_persistent_credential_storage_enabled(first.get()));
    WebKitWebsiteDataManager* data = webkit_network_session_get_website_data_manager(first.get());
    // The engine itself is asked for its folders, which have to be the account's own under each
    // root.
    EXPECT_EQ(fs::path(webkit_website_data_manager_get_base_data_directory(data)), dataRoot() / mail.uuid.text());
    EXPECT_EQ(fs::path(webkit_website_data_manager_get_base_cache_directory(data)), cacheRoot() / mail.uuid.text());

    // No account: the app's own default session, never the engine's.
    auto defaults = stores.store(std::nullopt);
    EXPECT_EQ(stores.store(std::nullopt).get(), defaults.get());
    // WebKit has a shared default session of its own, and using that would put the data outside
    // the app's folders.
    EXPECT_NE(defaults.get(), webkit_network_session_get_default());
    WebKitWebsiteDataManager* defaultData = webkit_network_session_get_website_data_manager(defaults.get());
    EXPECT_EQ(fs::path(webkit_website_data_manager_get_base_data_directory(defaultData)), dataRoot() / "Default");

    // Private: a new ephemeral session every time, also for an account.
    auto privateOne = stores.store(mail, true);
    auto privateTwo = stores.store(mail, true);
    EXPECT_NE(privateOne.get(), privateTwo.get());
    EXPECT_NE(privateOne.get(), first.get());
    EXPECT_TRUE(webkit_network_session_is_ephemeral(privateOne.get()));
    // Private wins without an account too, so the default session is not handed out here.
    EXPECT_TRUE(webkit_network_session_is_ephemeral(stores.store(std::nullopt, true).get()));
}

// An unusable id falls back to the default session instead of failing, and is not remembered as an
// account.
TEST_F(SessionStoresTest, AnAllZeroIdGetsTheDefaultSessionAndALogLineEachTime) {
    SessionStores stores(dataRoot(), cacheRoot());
    ID<Session> zero(UUID{});
    EXPECT_FALSE(SessionStores::isUsable(zero));
    EXPECT_EQ(stores.store(zero).get(), stores.store(std::nullopt).get());
    // A second call, only for its log line: the expected count of 2 is this one and the one in the
    // comparison above, so the line is written per call and not once per id.
    stores.store(zero);
    EXPECT_FALSE(stores.holds(zero));
    std::vector<std::string> lines = log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "session 00000000-0000-0000-0000-000000000000 has an unusable id; using the default store"),
              2);
}

// After the removal neither the session in memory nor either folder is left, and the id can be
// used afresh.
TEST_F(SessionStoresTest, RemovingAnAccountDropsItsSessionThenItsFolders) {
    SessionStores stores(dataRoot(), cacheRoot());
    ID<Session> mail = ID<Session>::make();
    auto before = stores.store(mail);
    // A running network process opens the session's cookie file on its own
    // time; the removal comes after that, as it does for an account whose
    // pages were in use.
    spinUntil([&] { return fs::exists(dataRoot() / mail.uuid.text() / "cookies.sqlite"); },
              std::chrono::milliseconds(1000));
    // Puts a file into both folders, so the removal has full folders to delete whatever the engine
    // has written by now.
    makeStoreFolders(mail.uuid.text());
    EXPECT_TRUE(stores.remove(mail));
    EXPECT_FALSE(stores.holds(mail));
    EXPECT_FALSE(fs::exists(dataRoot() / mail.uuid.text()));
    EXPECT_FALSE(fs::exists(cacheRoot() / mail.uuid.text()));
    // Asked again, it is a new session.
    EXPECT_NE(stores.store(mail).get(), before.get());
}

// A folder counts as an account's store only if it is a real folder whose name is a UUID in the
// app's own form. Each entry made here breaks one of these conditions, except the two expected
// ones.
TEST_F(SessionStoresTest, OnlyRealFoldersNamedByAUUIDAreAccountsStores) {
    SessionStores stores(dataRoot(), cacheRoot());
    ID<Session> mail = ID<Session>::make();
    ID<Session> cacheOnly = ID<Session>::make();
    makeStoreFolders(mail.uuid.text());
    makeStoreFolders("Default");
    // A folder in one root is enough: this id has none under the data root and is still found.
    fs::create_directories(cacheRoot() / cacheOnly.uuid.text());
    // The lower-case form is not how the app names them.
    std::string lower = ID<Session>::make().uuid.text();
    // The character is taken as unsigned because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    fs::create_directories(dataRoot() / lower);
    // A link named like an account leads elsewhere and is never followed.
    fs::path outside = folder / "outside";
    fs::create_directories(outside);
    writeText(outside / "precious", "keep");
    std::string linked = ID<Session>::make().uuid.text();
    fs::create_directory_symlink(outside, dataRoot() / linked);
    // A plain file with a fitting name is not an account's store either.
    writeText(dataRoot() / ID<Session>::make().uuid.text(), "a file, not a folder");

    std::vector<std::string> expected{mail.uuid.text(), cacheOnly.uuid.text()};
    // The ids are random, so the expected ones are sorted to match the order in which the stores
    // list them.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(identifierTexts(stores), expected);

    // Keeping nothing removes exactly those, never the default folders.
    std::vector<UUID> removed = stores.removeOrphans({});
    // The two are the full account and the one with only a cache folder, each counted once.
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_TRUE(identifierTexts(stores).empty());
    EXPECT_TRUE(hasFolders("Default"));
    EXPECT_TRUE(fs::exists(dataRoot() / lower));
    // The link itself is still in place, and the file behind it is checked next.
    EXPECT_TRUE(fs::is_symlink(dataRoot() / linked));
    EXPECT_EQ(readText(outside / "precious"), "keep");
}

// Each kept account has its own reason: one is in the accounts file, one is used only by a bar
// that is not shown, and one is added between the start and the removal.
TEST_F(SessionStoresTest, OrphansGoThreeSecondsAfterStartKeepingAccountsAndBarIDs) {
    ID<Session> listed = ID<Session>::make();
    ID<Session> onOtherBar = ID<Session>::make();
    ID<Session> orphan = ID<Session>::make();
    ID<Session> addedMeanwhile = ID<Session>::make();
    writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
    write("sessions.json", SessionIndex({Session(listed, "Listed", 0)}));
    // The shown bar names no account, so onOtherBar can be saved only by reading the other bar's
    // file.
    write("library.json", Library(1, {webShortcut("here")}));
    write("library-0000000b.json", Library(1, {webShortcut("there", onOtherBar)}));
    for (const ID<Session>& id : {listed, onOtherBar, orphan, addedMeanwhile}) makeStoreFolders(id.uuid.text());
    auto store = makeStore();
    auto browser = BrowserModule::make(executor, directory(), cacheRoot());

    // This call only sets the removal going for later; nothing is deleted before the executor's
    // time has moved on.
    browser->removeOrphanSessionData(*store);
    // Added after the call above, so the accounts to keep have to be gathered when the removal
    // runs and not when it is asked for.
    store->upsertSession(Session(addedMeanwhile, "New", 1));
    // The executor's clock moves only by these calls: at 2.9 seconds nothing has gone, and the
    // further 0.1 reaches the 3 seconds.
    executor.advance(seconds(2.9));
    EXPECT_TRUE(hasFolders(orphan.uuid.text()));
    executor.advance(seconds(0.1));
    EXPECT_FALSE(fs::exists(dataRoot() / orphan.uuid.text()));
    EXPECT_FALSE(fs::exists(cacheRoot() / orphan.uuid.text()));
    for (const ID<Session>& kept : {listed, onOtherBar, addedMeanwhile}) EXPECT_TRUE(hasFolders(kept.uuid.text()));
    std::vector<std::string> lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "removed orphan session data " + orphan.uuid.text()),
              lines.end());
}

// An unreadable bar may name accounts that nobody can see, so an apparent orphan could be in use
// there. The whole removal is given up, with a line in the log.
TEST_F(SessionStoresTest, NothingGoesWhenABarDoesNotRead) {
    ID<Session> orphan = ID<Session>::make();
    writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
    write("library.json", Library(1, {webShortcut("here")}));
    writeText(file("library-0000000b.json"), "damage");
    makeStoreFolders(orphan.uuid.text());
    auto store = makeStore();
    auto browser = BrowserModule::make(executor, directory(), cacheRoot());
    browser->removeOrphanSessionData(*store);
    // The full delay passes, so the folder is still there because the removal declined and not
    // because it was yet to come.
    executor.advance(seconds(3));
    EXPECT_TRUE(hasFolders(orphan.uuid.text()));
    std::vector<std::string> lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "a bar could not be read; leaving session data alone"),
              lines.end());
}

// Here the damaged bar is the one the store has loaded. The outcome for the folders is the same as
// with another bar, but no log line is expected.
TEST_F(SessionStoresTest, NothingGoesAndNothingIsSaidWhenTheShownBarDidNotRead) {
    ID<Session> orphan = ID<Session>::make();
    writeText(file("library.json"), "damage");
    makeStoreFolders(orphan.uuid.text());
    auto store = makeStore();
    // Without this the test could pass on a store that had read its bar.
    ASSERT_TRUE(store->loadState().isUnreadable());
    auto browser = BrowserModule::make(executor, directory(), cacheRoot());
    // Cleared after the store and the browser are made, so the empty log below speaks only of the
    // removal.
    clearLog();
    browser->removeOrphanSessionData(*store);
    executor.advance(seconds(3));
    EXPECT_TRUE(hasFolders(orphan.uuid.text()));
    EXPECT_TRUE(log().empty());
}

// Whatever stands where the account's data folder belongs is moved to a name ending in .corrupt,
// and a real folder takes its place, so the page loads as usual.
TEST_F(SessionStoresTest, SomethingNotAFolderInAnAccountsPlaceIsSetAsideAndTheAccountLoads) {
    LoopbackServer server;
    server.answer("/page", htmlPage("<body>loaded</body>"));
    auto browser = BrowserModule::make(executor, directory(), cacheRoot());
    fs::path target = folder / "target";
    writeText(target, "a file elsewhere");

    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // The pipe and the dangling link are the awkward ones: opening a pipe that has no writer can
    // wait without end, and a dangling link does not exist to a check that follows links, although
    // its name is taken.
    const Row rows[] = {
        {"a file", [](const fs::path& place) { writeText(place, "not a folder"); }},
        {"a pipe", [](const fs::path& place) { ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); }},
        {"a link to a file", [&](const fs::path& place) { fs::create_symlink(target, place); }},
        {"a link to nothing", [&](const fs::path& place) { fs::create_symlink(folder / "missing", place); }},
    };
    // The things are put straight into this folder, which has to exist before the first row.
    fs::create_directories(dataRoot());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new account for each row gives it a place and a set-aside name that no earlier row has
        // used.
        ID<Session> account = ID<Session>::make();
        const fs::path place = dataRoot() / account.uuid.text();
        row.make(place);
        // The line looked for at the end must come from this row.
        clearLog();

        URLTarget shortcut;
        shortcut.url = *URL::parse(server.url("/page"));
        shortcut.sessionID = account;
        auto page = browser->makePage(ID<Shortcut>::make(), shortcut, BrowsingDefaults::standard(),
                                      PlainAppearance::light);
        ASSERT_TRUE(page);
        ASSERT_NE(page->webView().view(), nullptr);
        ASSERT_TRUE(loadAndWait(*page));
        EXPECT_EQ(runInPage(page->webView().view(), "document.body.textContent"), "loaded");

        // The status is taken without following links, so a link to a folder would not pass.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(place)));
        fs::path aside = place;
        // This appends to the last name and adds no separator, so the result lies beside the
        // folder and not inside it.
        aside += ".corrupt";
        // The moved thing may be a link to nothing, which exists() would report as absent, so its
        // own status is asked for.
        EXPECT_NE(fs::symlink_status(aside).type(), fs::file_type::not_found);
        // For the link to a file, the link was moved and its target left as it was.
        EXPECT_EQ(readText(target), "a file elsewhere");
        std::vector<std::string> lines = log();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "website data folder " + place.string() + " was not a folder; moved it to " +
                                aside.string() + " and made a new one"),
                  lines.end());
        // The copy set aside is no account's store.
        EXPECT_EQ(browser->sessions().allIdentifiers().size(), 1u + (&row - rows));
    }
}
