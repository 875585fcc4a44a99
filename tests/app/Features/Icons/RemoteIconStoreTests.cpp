// The icon store's caches: memory, failure memory, disk, fetches in flight
// and the generation, against a loopback server.

#include "Features/Icons/RemoteIconStore.hpp"
#include "support/ManualExecutor.hpp"
#include "app/Features/Icons/LoopbackServer.hpp"
#include "app/Features/Icons/SiteIconSamples.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace vellquin {
namespace {

using testing::LoopbackServer;
using testing::spinPending;
using testing::spinUntil;
using testing::untilIdle;
using testing::waitLimit;

// Member order matters here: the initialiser of store calls makeStore(), which reads folder and
// clock, so both are declared above it. On teardown store goes first, while the server, the clock
// and the folder still exist.
class RemoteIconStoreTest : public ::testing::Test {
protected:
    // Two pages of one host link to the same picture, so a test can tell a cache kept by site from
    // one kept by page. A favicon fetch therefore costs two requests, the page and then the
    // picture. Only this first store feeds notifications; others from makeStore() are not counted.
    RemoteIconStoreTest() {
        server.answer("/", {200, "text/html", R"(<link rel="icon" href="/icon.png">)"});
        server.answer("/other", {200, "text/html", R"(<link rel="icon" href="/icon.png">)"});
        server.answer("/icon.png", {200, "image/png", testing::pngBytes(6, 6)});
        store->generationChanged().connect([this] { ++notifications; });
    }

    // Each call gives a store with empty memory over the same folder and clock, so what a second
    // store knows at once must come from disk.
    std::unique_ptr<RemoteIconStore> makeStore() {
        return std::make_unique<RemoteIconStore>(SupportDirectory(folder.path(), false), clock);
    }
    URL url(const std::string& path) const { return *URL::parse(server.url(path)); }
    // Returns as soon as the value is reached or passed. A test that needs the exact count lets
    // pending work run and then compares for equality.
    bool waitForGeneration(int value) {
        return spinUntil([&] { return store->generation() >= value; });
    }
    std::size_t requestsFor(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request == path;
        return count;
    }

    testing::TemporaryFolder folder;
    ManualExecutor clock;
    LoopbackServer server;
    std::unique_ptr<RemoteIconStore> store = makeStore();
    int notifications = 0;
};

// The three lookups come before the main context runs, so all of them find the same fetch
// unfinished. "/other" never reaches the server: the site is the key, not the page.
TEST_F(RemoteIconStoreTest, AMissStartsOneFetchAndTheGenerationRisesOnceItEnds) {
    EXPECT_EQ(store->generation(), 0);
    EXPECT_FALSE(store->favicon(url("/")));
    EXPECT_FALSE(store->favicon(url("/"))) << "asked again while the fetch runs";
    EXPECT_FALSE(store->favicon(url("/other"))) << "another page of the same site";
    ASSERT_TRUE(waitForGeneration(1));
    // Gives a surplus rise or notification the chance to arrive before the exact counts below; the
    // wait above ends at the first one.
    spinPending();
    EXPECT_EQ(store->generation(), 1);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/", "/icon.png"}));

    const auto image = store->favicon(url("/other"));
    ASSERT_TRUE(image) << "served from memory to every page of the site";
    EXPECT_EQ(image->get_width(), 6);
    EXPECT_EQ(store->favicon(url("/")), image);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(store->generation(), 1);
}

// A picture, a 404 and a favicon end as three fetches, although the favicon alone takes two
// requests. The failure counts too, so whoever watches the generation learns that the wait is
// over.
TEST_F(RemoteIconStoreTest, EachFinishedFetchRaisesTheGenerationByOne) {
    server.answer("/a.png", {200, "image/png", testing::pngBytes(2, 2)});
    EXPECT_FALSE(store->image(url("/a.png")));
    EXPECT_FALSE(store->image(url("/missing.png")));
    EXPECT_FALSE(store->favicon(url("/")));
    ASSERT_TRUE(waitForGeneration(3));
    spinPending();
    EXPECT_EQ(store->generation(), 3);
    EXPECT_EQ(notifications, 3);
    EXPECT_TRUE(store->image(url("/a.png")));
    EXPECT_FALSE(store->image(url("/missing.png")));
    EXPECT_TRUE(store->favicon(url("/")));
}

// A menu of many sites asks for every one of them in one turn: a few are
// fetched at a time, a bounded number wait in the order asked, and the rest
// are fetched when asked again once those have ended. Nothing is fetched
// twice.
TEST_F(RemoteIconStoreTest, ManyKeysAskedAtOnceAreFetchedAFewAtATimeInTheOrderAsked) {
    // Far more than the bound of 100 checked below, so most of the keys have to be turned away in
    // the first round.
    constexpr int asked = 1000;
    auto path = [](int i) { return "/many-" + std::to_string(i) + ".png"; };
    for (int i = 0; i < asked; ++i) server.answer(path(i), {200, "image/png", testing::pngBytes(2, 2)});
    // How many the store answered at once.
    auto askAll = [&] {
        std::size_t known = 0;
        for (int i = 0; i < asked; ++i) known += store->image(url(path(i))) ? 1 : 0;
        return known;
    };
    EXPECT_EQ(askAll(), 0u);
    // Read before the main context turns, so it counts all the lookups the store took on, those
    // waiting for their turn included.
    const std::size_t kept = store->fetchesUnderWay();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 100u) << "lookups kept for one menu's turn";
    std::size_t mostAtOnce = 0;
    ASSERT_TRUE(spinUntil([&] {
        // Requests recorded less answers ended gives those open now. It is sampled at each try of
        // the condition, and the highest sample is kept.
        mostAtOnce = std::max(mostAtOnce, server.requests().size() - server.finished());
        return store->fetchesUnderWay() == 0;
    }));
    EXPECT_LE(mostAtOnce, RemoteIconStore::fetchesAtOnce);
    // The first ones asked, each once (a few at a time reach the server in
    // any order).
    auto firstAsked = [&](std::size_t count) {
        // Both lists are sorted as text, which puts "/many-10.png" before "/many-2.png"; that does
        // no harm as long as both sides use the same order.
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) paths.push_back(path(int(i)));
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    auto requested = [&] {
        std::vector<std::string> paths = server.requests();
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // Comparing whole lists also catches a path fetched twice, which a set would hide.
    EXPECT_EQ(requested(), firstAsked(kept));
    EXPECT_EQ(store->generation(), int(kept));

    // The second round answers the first batch from memory and takes on the next one. Were kept
    // 40, paths 0 to 39 would be known and 40 to 79 fetched, 80 requests in all.
    EXPECT_EQ(askAll(), kept);
    ASSERT_TRUE(spinUntil([&] { return store->fetchesUnderWay() == 0; }));
    EXPECT_EQ(requested(), firstAsked(2 * kept));
}

TEST_F(RemoteIconStoreTest, AFailedKeyRestsForAnHourThenIsFetchedAgain) {
    EXPECT_FALSE(store->image(url("/later.png")));
    ASSERT_TRUE(waitForGeneration(1));
    EXPECT_EQ(requestsFor("/later.png"), 1u);

    // Within the hour nothing is looked for, not even on disk.
    server.answer("/later.png", {200, "image/png", testing::pngBytes(4, 4)});
    // The picture now waits both on the server and at the key's own path on disk, so the refusal
    // below can come only from the remembered failure.
    testing::writeText(*store->fileURL(url("/later.png").text()), testing::pngBytes(4, 4));
    // One second short of the limit; the later step of one second lands exactly on it, which pins
    // the boundary.
    clock.advance(seconds(RemoteIconStore::failureMemorySeconds - 1));
    EXPECT_FALSE(store->image(url("/later.png")));
    spinPending();
    EXPECT_EQ(requestsFor("/later.png"), 1u);
    EXPECT_EQ(store->generation(), 1);

    // After it the disk answers first.
    clock.advance(seconds(1));
    EXPECT_TRUE(store->image(url("/later.png")));
    // The generation stays at 1 because a picture found on disk needs no fetch.
    EXPECT_EQ(store->generation(), 1);
}

// Here no file exists, so the expired failure leads to a second request. The lookup that starts it
// still returns nothing; the picture comes with a later one.
TEST_F(RemoteIconStoreTest, AfterTheHourAKeyWithoutAFileIsFetchedAgain) {
    EXPECT_FALSE(store->image(url("/later.png")));
    ASSERT_TRUE(waitForGeneration(1));
    clock.advance(seconds(RemoteIconStore::failureMemorySeconds));
    server.answer("/later.png", {200, "image/png", testing::pngBytes(4, 4)});
    EXPECT_FALSE(store->image(url("/later.png")));
    ASSERT_TRUE(waitForGeneration(2));
    EXPECT_EQ(requestsFor("/later.png"), 2u);
    EXPECT_TRUE(store->image(url("/later.png")));
}

TEST_F(RemoteIconStoreTest, ThePictureCacheSurvivesANewStore) {
    EXPECT_FALSE(store->favicon(url("/")));
    ASSERT_TRUE(waitForGeneration(1));
    // The favicon's key is "site:" and the host, without the server's port or the page's path.
    const auto file = store->fileURL("site:127.0.0.1");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), folder / "Icons");
    ASSERT_TRUE(std::filesystem::exists(*file));
    struct stat info {};
    ASSERT_EQ(::stat(file->c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto next = makeStore();
    const auto image = next->favicon(url("/"));
    ASSERT_TRUE(image) << "read from the file at once";
    EXPECT_EQ(image->get_width(), 6);
    // A fetch would raise this to 1, so zero shows that the file alone gave the answer.
    EXPECT_EQ(next->generation(), 0);
    EXPECT_EQ(server.requests().size(), 2u) << "nothing fetched again";
}

TEST_F(RemoteIconStoreTest, FileNamesAreHashesThatNeverCollide) {
    // The keys differ where a name made by replacing characters would merge them ("/", "?",
    // "%2F"), or only after 200 equal characters, where a shortened name would. The last would
    // climb out of the folder if used as a path.
    const std::vector<std::string> keys = {
        "site:example.com",
        "https://example.com/a/b.png",
        "https://example.com/a?b.png",
        "https://example.com/a%2Fb.png",
        std::string("https://example.com/") + std::string(200, 'x') + "1.png",
        std::string("https://example.com/") + std::string(200, 'x') + "2.png",
        "../../escape",
    };
    std::vector<std::filesystem::path> files;
    const std::regex hashed("[0-9a-f]{64}\\.png");
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        const auto file = store->fileURL(key);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->parent_path(), folder / "Icons");
        EXPECT_TRUE(std::regex_match(file->filename().string(), hashed)) << file->filename();
        for (const auto& earlier : files) EXPECT_NE(*file, earlier);
        files.push_back(*file);
    }
    // Pins the name for one key. If the hash or its input changed, files already cached would no
    // longer be found.
    EXPECT_EQ(*store->fileURL("site:example.com"),
              folder / "Icons" / "98e20acc1e019bd9c7d1ce4a6b61962639d7a5caea7824ac3fa86ccaf78e5d71.png");
}

TEST_F(RemoteIconStoreTest, ADamagedFileIsPassedOverAndReplaced) {
    const auto file = *store->fileURL("site:127.0.0.1");
    // It begins like a PNG, so it takes a real decode, not a look at the first bytes, to turn it
    // down.
    testing::writeText(file, "\x89PNG but not really");
    EXPECT_FALSE(store->favicon(url("/")));
    ASSERT_TRUE(waitForGeneration(1));
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(store->favicon(url("/")));

    // The new store has nothing in memory, so an immediate answer proves that the fetched picture
    // replaced the damaged file.
    auto next = makeStore();
    EXPECT_TRUE(next->favicon(url("/"))) << "the file was written again";
}

TEST_F(RemoteIconStoreTest, AProposedShortcutGetsOnlyWhatTheCachesHold) {
    EXPECT_FALSE(store->favicon(url("/"), RemoteIconStore::Fetching::never));
    EXPECT_FALSE(store->image(url("/icon.png"), RemoteIconStore::Fetching::never));
    spinPending();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(store->generation(), 0);

    // The same key is fetched now, so the earlier miss under Fetching::never was not remembered as
    // a failure.
    EXPECT_FALSE(store->favicon(url("/")));
    ASSERT_TRUE(waitForGeneration(1));
    EXPECT_TRUE(store->favicon(url("/"), RemoteIconStore::Fetching::never));
    EXPECT_TRUE(makeStore()->favicon(url("/"), RemoteIconStore::Fetching::never)) << "from disk";
}

// Without a host there is no site to look up, so no fetch starts, and none ends to raise the
// generation.
TEST_F(RemoteIconStoreTest, APageWithoutAHostFetchesNothing) {
    for (const char* address : {"about:blank", "mailto:someone@example.com", "/relative/page"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(store->favicon(*URL::parse(address)));
    }
    spinPending();
    EXPECT_EQ(store->generation(), 0);
    EXPECT_EQ(notifications, 0);
}

TEST_F(RemoteIconStoreTest, AStoreWithoutAFolderKeepsItsFilesInTheUserCache) {
    // Only the path is compared; no lookup is made, so the test asks for no picture in the user's
    // real cache.
    RemoteIconStore standard(std::nullopt, clock);
    ASSERT_TRUE(standard.directory());
    EXPECT_EQ(*standard.directory(), std::filesystem::path(g_get_user_cache_dir()) / "Vellquin" / "Icons");
}

TEST_F(RemoteIconStoreTest, AStoreDestroyedDuringAFetchIsLeftAlone) {
    // 65536 bytes 1024 times is 64 MiB, enough to keep this transfer running when the store goes
    // away.
    server.answer("/slow.png", {200, "image/png", std::string(65536, 'x'), 1024});
    EXPECT_FALSE(store->image(url("/slow.png")));
    EXPECT_FALSE(store->favicon(url("/")));
    // Looked at after every turn: over loopback both fetches can end within
    // the one wait's slice of ready work.
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    while (server.requests().empty() && std::chrono::steady_clock::now() < deadline) {
        // TRUE blocks until some source is ready, so the loop does not burn time; the deadline is
        // looked at between turns.
        g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_FALSE(server.requests().empty());
    store.reset();
    // The cancelled transfers end without touching the store: the server
    // sees each cut off, and the client's own ends have run by then.
    EXPECT_TRUE(spinUntil([&] { return server.finished() >= server.requests().size(); }));
    EXPECT_TRUE(untilIdle());
    EXPECT_EQ(notifications, 0);
}

} // namespace
} // namespace vellquin
