// Finding a site's icon through its page, and what a picture answer must
// be to be taken, against loopback servers.

#include "Features/Icons/RemoteIconStore.hpp"
#include "Features/Icons/SiteIconImage.hpp"
#include "Features/Icons/SiteIconLoader.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "support/ManualExecutor.hpp"
#include "app/Features/Icons/LoopbackServer.hpp"
#include "app/Features/Icons/SiteIconSamples.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {
namespace {

using testing::LoopbackServer;
using testing::spinUntil;

// Zero can mark a refusal because none of the accepted pictures has that width. The padded PNG is
// 4 wide because pngOfSize() grows a 4 by 4 picture. The cut one keeps 40 bytes: the signature and
// header (33) and 7 more, so its size can still be read but its pixels cannot. The last row is
// over the limit on one side only.
TEST(SiteIconImage, DecodesPicturesIntoSurfacesAndRefusesTheRest) {
    struct Row {
        const char* name;
        std::string bytes;
        int width; // 0: refused
    };
    const std::vector<Row> rows = {
        {"PNG", testing::pngBytes(5, 3), 5},
        {"ICO", testing::icoBytes(16, 16), 16},
        {"PNG with a private chunk", testing::pngOfSize(4096), 4},
        {"no bytes", "", 0},
        {"text", "<html>not a picture</html>", 0},
        {"cut short", testing::pngBytes(8, 8).substr(0, 40), 0},
        {"wider than the largest side", testing::pngBytes(SiteIconImage::largestSide + 1, 1), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto image = SiteIconImage::decode(row.bytes);
        if (row.width == 0) {
            EXPECT_FALSE(image);
        } else {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->get_width(), row.width);
        }
    }
}

// Starting from an ICO means that png() cannot pass by handing back the bytes it came from.
TEST(SiteIconImage, WritesPNGThatDecodesAgain) {
    const auto image = SiteIconImage::decode(testing::icoBytes(8, 8));
    ASSERT_TRUE(image);
    const auto png = SiteIconImage::png(image);
    ASSERT_TRUE(png);
    const auto again = SiteIconImage::decode(*png);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_width(), 8);
    EXPECT_EQ(again->get_height(), 8);
}

// Loads through the loader and waits for its one answer.
struct LoadResult {
    bool called = false;
    std::optional<SiteIconLoader::Response> response;
};

LoadResult loadNow(const std::string& address, std::size_t limit, SiteIconLoader::Cut cut) {
    // Shared with the callback, which keeps its own reference and so never points into a finished
    // stack frame.
    auto result = std::make_shared<LoadResult>();
    MainLoopExecutor executor;
    SiteIconLoader loader(executor);
    loader.load(*URL::parse(address), limit, cut, {}, [result](std::optional<SiteIconLoader::Response> response) {
        result->called = true;
        result->response = std::move(response);
    });
    // Holds the loader to answering after load() has returned, so a caller can finish its own
    // setup first.
    EXPECT_FALSE(result->called) << "answers on a later turn";
    // A timeout is recorded as a failure but still returns a result, one without a response. Tests
    // that need a response assert it before reading its fields.
    EXPECT_TRUE(spinUntil([&] { return result->called; }));
    return *result;
}

TEST(SiteIconLoader, StopsABodyAtItsLimitInsteadOfReadingItWhole) {
    LoopbackServer server;
    const std::string chunk(65536, 'x');
    const std::size_t repeats = 1024; // 64 MB, sent chunked without a length
    server.answer("/endless.png", {200, "image/png", chunk, repeats});
    const auto result = loadNow(server.url("/endless.png"), RemoteIconStore::largestPictureBody,
                                SiteIconLoader::Cut::refuse);
    ASSERT_TRUE(result.response);
    EXPECT_TRUE(result.response->overLimit);
    // The body is cut to exactly the limit even under Cut::refuse; overLimit is what marks it as
    // incomplete.
    EXPECT_EQ(result.response->body.size(), RemoteIconStore::largestPictureBody);
    // The connection is dropped, so the server's answer ends unsent.
    EXPECT_TRUE(spinUntil([&] { return server.finished() == 1; }));
    // The server must have sent more than the limit for the client to notice the excess. The upper
    // bound, a quarter of 64 MiB or 16 MiB, leaves room for data buffered on the way.
    EXPECT_GT(server.bytesWritten(), RemoteIconStore::largestPictureBody);
    EXPECT_LT(server.bytesWritten(), chunk.size() * repeats / 4);
}

TEST(SiteIconLoader, RefusesAnOversizedBodyByItsLength) {
    LoopbackServer server;
    // One byte too many, and with repeats left at 0 the length is announced. The loader can refuse
    // on the header alone, so here the body stays empty, unlike in the chunked case above.
    server.answer("/big.png", {200, "image/png", std::string(RemoteIconStore::largestPictureBody + 1, 'x')});
    const auto result = loadNow(server.url("/big.png"), RemoteIconStore::largestPictureBody,
                                SiteIconLoader::Cut::refuse);
    ASSERT_TRUE(result.response);
    EXPECT_TRUE(result.response->overLimit);
    EXPECT_TRUE(result.response->body.empty()) << "refused before reading";
}

// A 404 still comes back with its status and body: the loader does not judge the status, and the
// caller may want the page. The 5000 bytes past the limit are dropped.
TEST(SiteIconLoader, KeepsThePrefixOfAPage) {
    LoopbackServer server;
    server.answer("/page", {404, "text/html", std::string(RemoteIconStore::scannedPageBytes + 5000, 'p')});
    const auto result = loadNow(server.url("/page"), RemoteIconStore::scannedPageBytes,
                                SiteIconLoader::Cut::keepPrefix);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->status, 404u);
    EXPECT_EQ(result.response->body.size(), RemoteIconStore::scannedPageBytes);
}

TEST(SiteIconLoader, LoadsNothingButHttpAndHttps) {
    testing::TemporaryFolder folder;
    // The file really exists, so a missing response is due to the scheme and not to a failed read.
    testing::writeText(folder / "icon.png", testing::pngBytes(4, 4));
    for (const std::string& address : {"file://" + (folder / "icon.png").string(), std::string("ftp://127.0.0.1/x.png"),
                                      std::string("data:image/png;base64,AAAA"), std::string("http:///no-host.png")}) {
        SCOPED_TRACE(address);
        const auto result = loadNow(address, RemoteIconStore::largestPictureBody, SiteIconLoader::Cut::refuse);
        EXPECT_FALSE(result.response);
    }
}

// The store's fetches, seen through its lookups.
class SiteIconFetchTest : public ::testing::Test {
protected:
    // Asks, waits for the fetch to end (the network's answers come through
    // the loop, a load that cannot start answers through the clock), and
    // asks again.
    RemoteIconStore::Image fetched(const std::function<RemoteIconStore::Image()>& ask) {
        // Taken anew for each call, because a test may fetch several times and the generation
        // keeps rising.
        const int before = store->generation();
        EXPECT_FALSE(ask()) << "a miss answers nothing for now";
        EXPECT_TRUE(spinUntil([&] {
            // Run at each try of the condition; without it a load that cannot start would never
            // report its end, and the wait would time out.
            clock.runPending();
            return store->generation() > before;
        }));
        // One rise for the whole fetch, however many links it had to try.
        EXPECT_EQ(store->generation(), before + 1);
        // Now the caches answer: with the picture, or with nothing after a failure, which is
        // remembered and starts no new fetch.
        return ask();
    }
    RemoteIconStore::Image favicon(const std::string& page) {
        return fetched([&] { return store->favicon(*URL::parse(page)); });
    }
    RemoteIconStore::Image picture(const std::string& address) {
        return fetched([&] { return store->image(*URL::parse(address)); });
    }

    testing::TemporaryFolder folder;
    ManualExecutor clock;
    // Built from folder and clock, which must stay declared above it.
    std::unique_ptr<RemoteIconStore> store =
        std::make_unique<RemoteIconStore>(SupportDirectory(folder.path(), false), clock);
    LoopbackServer server;
};

// The touch icon goes first, then the "icon" links in page order, then the "shortcut icon"
// although the page names it first. Each fails differently: HTML instead of a picture, a 404, one
// byte too many, and a good picture under status 500. "missing.png" resolves against the page's
// folder. The width of 32 tells the site's favicon from the 16 of "/short.ico".
TEST_F(SiteIconFetchTest, TriesThePagesIconLinksBestFirstThenTheSiteFavicon) {
    server.answer("/dir/page.html",
                  {200, "text/html",
                   R"(<html><head><link rel="shortcut icon" href="/short.ico"><link rel="icon" href="missing.png">)"
                   R"(<link rel="apple-touch-icon" href="/text.png"><link rel="icon" href="/big.png"></head></html>)"});
    server.answer("/text.png", {200, "text/html", "<html>no picture</html>"});
    server.answer("/big.png", {200, "image/png", testing::pngOfSize(RemoteIconStore::largestPictureBody + 1)});
    server.answer("/short.ico", {500, "image/x-icon", testing::icoBytes(16, 16)});
    server.answer("/favicon.ico", {200, "image/x-icon", testing::icoBytes(32, 32)});
    const auto image = favicon(server.url("/dir/page.html"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_width(), 32);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/dir/page.html", "/text.png", "/dir/missing.png",
                                                          "/big.png", "/short.ico", "/favicon.ico"}));
}

// The widths 7 and 9 show which picture was taken, and the missing request for "/b.png" shows that
// links are tried one after another, not all at once.
TEST_F(SiteIconFetchTest, StopsAtTheFirstAcceptedIcon) {
    server.answer("/", {200, "text/html", R"(<link rel="icon" href="/a.png"><link rel="icon" href="/b.png">)"});
    server.answer("/a.png", {200, "image/png", testing::pngBytes(7, 7)});
    server.answer("/b.png", {200, "image/png", testing::pngBytes(9, 9)});
    const auto image = favicon(server.url("/"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_width(), 7);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/", "/a.png"}));
}

// "/gone.png" has no answer and so gets a 404, which leaves "/favicon.ico" as the last resort.
TEST_F(SiteIconFetchTest, AnErrorPageIsStillScannedAndTheFaviconTriedLast) {
    server.answer("/gone", {404, "text/html", R"(<link rel="icon" href="/gone.png">)"});
    server.answer("/favicon.ico", {200, "image/vnd.microsoft.icon", testing::icoBytes(16, 16)});
    ASSERT_TRUE(favicon(server.url("/gone")));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/gone", "/gone.png", "/favicon.ico"}));
}

TEST_F(SiteIconFetchTest, APageInLatin1IsStillScanned) {
    // "é" in Latin 1 is no UTF-8.
    server.answer("/", {200, "text/html", "<title>caf\xE9</title><link rel=\"icon\" href=\"/i.png\">"});
    server.answer("/i.png", {200, "image/png", testing::pngBytes(3, 3)});
    ASSERT_TRUE(favicon(server.url("/")));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/", "/i.png"}));
}

TEST_F(SiteIconFetchTest, ALinkPastTheScannedBytesIsNotSeen) {
    // The link starts at the first byte past the scanned part, so no piece of it is seen. Only
    // "/favicon.ico" is left, and its 404 ends the fetch without a picture.
    const std::string late = std::string(RemoteIconStore::scannedPageBytes, ' ') + R"(<link rel="icon" href="/l.png">)";
    server.answer("/", {200, "text/html", late});
    server.answer("/l.png", {200, "image/png", testing::pngBytes(3, 3)});
    EXPECT_FALSE(favicon(server.url("/")));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/", "/favicon.ico"}));
}

TEST_F(SiteIconFetchTest, APictureIsTakenOnlyFromAWholeImageAnswer) {
    struct Row {
        const char* name;
        LoopbackServer::Answer answer;
        bool taken;
    };
    // The two rows around the size limit fix it as inclusive. A repeat count of 1 sends the same
    // oversized body chunked, so the limit must also hold when no length is announced. The error
    // rows carry a good picture, so only their status can refuse them.
    const std::vector<Row> rows = {
        {"a PNG", {200, "image/png", testing::pngBytes(4, 4)}, true},
        {"any 2xx status", {203, "image/png", testing::pngBytes(4, 4)}, true},
        {"exactly the largest body", {200, "image/png", testing::pngOfSize(RemoteIconStore::largestPictureBody)}, true},
        {"one byte more", {200, "image/png", testing::pngOfSize(RemoteIconStore::largestPictureBody + 1)}, false},
        {"one byte more, sent without a length",
         {200, "image/png", testing::pngOfSize(RemoteIconStore::largestPictureBody + 1), 1},
         false},
        {"a 404 with a picture", {404, "image/png", testing::pngBytes(4, 4)}, false},
        {"a redirect left unanswered", {302, "image/png", testing::pngBytes(4, 4)}, false},
        {"a server error", {500, "image/png", testing::pngBytes(4, 4)}, false},
        {"an HTML page", {200, "text/html", "<html><body>hello</body></html>"}, false},
        {"an empty body", {200, "image/png", ""}, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh path for each row, since the store would answer a repeated one from memory,
        // picture or failure, without asking the server.
        const std::string path = "/picture-" + std::to_string(n++) + ".png";
        server.answer(path, row.answer);
        EXPECT_EQ(static_cast<bool>(picture(server.url(path))), row.taken);
    }
}

TEST_F(SiteIconFetchTest, OtherSchemesEndAsFailuresWithoutALoad) {
    testing::writeText(folder / "local.png", testing::pngBytes(4, 4));
    EXPECT_FALSE(picture("file://" + (folder / "local.png").string()));
    EXPECT_FALSE(picture("ftp://127.0.0.1/x.png"));
    EXPECT_FALSE(favicon("ftp://127.0.0.1/"));
    // Three refused lookups still end as three fetches, so callers are told of the failure as with
    // any other.
    EXPECT_EQ(store->generation(), 3);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace vellquin
