// The browser module's own content blocker: the pages it makes take it per
// their resolved options, and its ad-blocking default follows the
// preferences.
#include "Features/Browser/BrowserModule.hpp"

#include "Blocking/FilterListConverter.hpp"
#include "BrowserTesting.hpp"
#include "Core/AppSettings.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Storage/PreferencesFile.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Runs a real BrowserModule over a temporary folder and a loopback server. SetUp writes a rule
// list made from one filter line into the data folder and only then makes the module. One test
// drives web pages and reads from the server's request log which pictures were fetched. The other
// changes preferences and watches the module's ad-blocking default and the signal that announces
// it.
class BrowserBlockingTest : public ::testing::Test {
public:
    void SetUp() override {
        std::filesystem::create_directories(folder / "data" / "AdBlock");
        FilterListConverter converter;
        converter.add("/ad.png\n");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the module below is made.
        std::ofstream(folder / "data" / "AdBlock" / "adblock-rules.json") << converter.rules().dump();
        browser = BrowserModule::make(executor, SupportDirectory(folder / "support", false), folder / "cache",
                                      {folder / "ContentFilters", folder / "data"});
    }

    // Compares whole paths, so a request for /other/ad.png does not count as one for /ad.png.
    std::size_t requestsFor(const std::string& path) const {
        return static_cast<std::size_t>(std::count(server.requests().begin(), server.requests().end(), path));
    }

    TemporaryFolder folder;
    MainLoopExecutor executor;
    LoopbackServer server;
    // Declared last, so this reference is released first, while the folder and the executor the
    // module was made with still exist.
    std::shared_ptr<BrowserModule> browser;
};

} // namespace

TEST_F(BrowserBlockingTest, PagesTakeTheModulesBlockerPerTheirOptions) {
    startWebViews();
    server.answer("/blocked.html", htmlPage(R"(<body><img src="/ad.png"><img src="/ok.png"></body>)"));
    server.answer("/allowed.html", htmlPage(R"(<body><img src="/other/ad.png"></body>)"));
    server.answer("/ok.png", {200, "image/png", "x"});
    server.answer("/ad.png", {200, "image/png", "x"});
    server.answer("/other/ad.png", {200, "image/png", "x"});
    auto pageFor = [&](const std::string& path, bool blocksAds) {
        URLTarget target;
        target.url = *URL::parse(server.url(path));
        target.blocksAds = blocksAds;
        return browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    };

    // Asked while the rules are on their way: it waits for them, then loads
    // once, under them.
    browser->prepareBlocker();
    auto blocked = pageFor("/blocked.html", true);
    ASSERT_TRUE(loadFinishes(*blocked, [&] {
        blocked->loadIfNeeded();
        EXPECT_FALSE(blocked->hasContent());
    }));
    // A count of 0 for /ad.png means little until the page has begun to fetch its pictures. The
    // wait is for /ok.png, which stands after it in the markup.
    ASSERT_TRUE(iterateUntil([&] { return requestsFor("/ok.png") == 1; }));
    EXPECT_FALSE(browser->blockerError()->has_value());
    EXPECT_EQ(requestsFor("/blocked.html"), 1u);
    EXPECT_EQ(requestsFor("/ad.png"), 0u);

    auto allowed = pageFor("/allowed.html", false);
    ASSERT_TRUE(loadAndWait(*allowed));
    EXPECT_TRUE(iterateUntil([&] { return requestsFor("/other/ad.png") == 1; }));

    // Turned off in one page: that page alone loads the picture.
    ResolvedBrowsing options = *blocked->applied();
    options.blocksAds = false;
    ASSERT_TRUE(loadFinishes(*blocked, [&] {
        // The page gets back the blocker it already had, with options that differ in one field, so
        // a request for /ad.png now comes from that field. Applying them loads the page again,
        // which is what loadFinishes waits for.
        blocked->apply(options, browser->safariVersion(), PlainAppearance::light, blocked->lastBlocker());
    }));
    EXPECT_TRUE(iterateUntil([&] { return requestsFor("/ad.png") == 1; }));
    blocked->tearDown();
    allowed->tearDown();
}

TEST_F(BrowserBlockingTest, TheAdBlockingDefaultFollowsThePreferences) {
    AppSettings settings(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
    // The module's default starts as true, so a stored false makes the first takeover a visible
    // change.
    settings.setBlocksAds(false);
    int told = 0;
    // Connected before the module follows the settings, so the takeover itself is counted as 1.
    browser->blocksAdsByDefault().changed().connect([&] { ++told; });
    ASSERT_TRUE(*browser->blocksAdsByDefault());
    browser->followBrowsingDefaults(settings);
    EXPECT_FALSE(*browser->blocksAdsByDefault());
    EXPECT_EQ(told, 1);

    struct Step {
        const char* change;
        std::function<void()> make;
        bool blocks;
        int told;
    };
    // The told column is a running total. It is 1 after the takeover, rises to 2 when ads are
    // blocked, stays at 2 through three changes that leave the value alone, and reaches 3 when ads
    // are allowed.
    const Step steps[] = {
        {"ads blocked", [&] { settings.setBlocksAds(true); }, true, 2},
        {"another browsing preference", [&] { settings.setAsksWhereToSaveDownloads(true); }, true, 2},
        {"the appearance", [&] { settings.setAppearance(AppAppearance::dark); }, true, 2},
        {"a preference outside browsing", [&] { settings.setWheelSwitchesBars(true); }, true, 2},
        {"ads allowed", [&] { settings.setBlocksAds(false); }, false, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        EXPECT_EQ(*browser->blocksAdsByDefault(), step.blocks);
        EXPECT_EQ(told, step.told);
    }

    // The module gone, a change reaches nothing.
    browser.reset();
    // Nothing is expected after this call; the step passes if the settings do not call into the
    // module that was released.
    settings.setBlocksAds(true);
}
