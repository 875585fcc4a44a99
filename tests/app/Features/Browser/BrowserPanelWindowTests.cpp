// The panel and the browser windows as the browser module connects them,
// with real web views against loopback pages on a library store and a fake
// clock: a page moving live between the two, a private window's close and
// an account's removal.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserPopoverController.hpp"
#include "Features/Browser/BrowserWindowController.hpp"

#include "BrowserTesting.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Tests one page shared by the panel and a browser window, and checks that it keeps its identity,
// its single request and the right stored size as it moves. A test calls open(), which builds a
// one-shortcut library, the store over it and then the module with its panel and windows. It then
// shows the page in one surface and drives moves, closes or an account's removal through the
// module. Time passes only as the executor is advanced, while the web views need the real main
// loop, so until() serves both.
class PanelWindowTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        startWebViews();
        server.answer("/page", htmlPage("<title>Page</title><body>page</body>"));
    }
    void TearDown() override {
        // A test that stopped before open() made the module has nothing to close, and its shortcut
        // is still the placeholder.
        if (browser) {
            browser->windows()->close(shortcut.id);
            browser->panel()->close();
            // The page is dropped once neither holds it.
            until([&] { return !browser->windows()->isOpen(shortcut.id) && !browser->panel()->isShown(); });
            browser->panel()->dropPage(shortcut.id);
        }
        // The panel and the windows were made over *store, so the module goes before the store
        // does.
        browser.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    void open(const std::function<void(URLTarget&)>& edit = nullptr) {
        URLTarget web{.url = *URL::parse(server.url("/page"))};
        // The edit runs before the Shortcut is built, so the library on disk and the fixture's
        // copy both carry it.
        if (edit) edit(web);
        shortcut = Shortcut(ID<Shortcut>::make(), "Page", Target::url(web));
        writeBars({{"A", "library.json"}});
        write("library.json", Library(1, {shortcut}));
        store = makeStore();
        browser = BrowserModule::make(executor, directory(), folder / "cache");
        browser->makePanel(*store);
        browser->makeWindows(*store);
        browser->panel()->start();
        // The same point for any shortcut, equal to the one the tests pass to show(), so a move
        // back to the panel has a place to open at.
        browser->panelAnchor = [](ID<Shortcut>) { return std::optional<X11Placement::Point>(X11Placement::Point{100, 10}); };
    }
    // Reads the fixture's copy, which later edits in the store do not reach; a test of what was
    // written reads store->library().
    const URLTarget& target() const { return *shortcut.target.urlTarget(); }
    // Work posted to the executor runs only when a test asks for it, so it is run before each
    // check; waiting on the main loop alone could leave the condition false until the time runs
    // out.
    bool until(const std::function<bool()>& condition) {
        return spinUntil([&] {
            executor.runPending();
            return condition();
        });
    }
    // Counts exact matches of the path, so the probe for "/after-the-move" adds nothing and a
    // reload would raise 1 to 2.
    std::size_t requests() const {
        const auto& all = server.requests();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), "/page"));
    }

    LoopbackServer server;
    Shortcut shortcut = Shortcut::divider("");
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<BrowserModule> browser;
};

} // namespace

TEST_F(PanelWindowTest, APageMovesLiveFromThePanelToAWindowAndBack) {
    open();
    BrowserPopoverController& panel = *browser->panel();
    BrowserWindowController& windows = *browser->windows();
    panel.show(shortcut, {100, 10});
    std::shared_ptr<BrowserPage> page = panel.cachedPage(shortcut.id);
    ASSERT_TRUE(page && until([&] { return page->url() && !page->isLoading(); }));
    ASSERT_EQ(requests(), 1u);

    browser->moveToWindow(shortcut.id);
    ASSERT_TRUE(windows.isOpen(shortcut.id));
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(windows.content(shortcut.id)->page(), page);
    // The same web view widget now sits in the window's web area, so the page was moved, not
    // loaded again in a second view.
    EXPECT_EQ(page->webView().widget().get_parent(), &windows.content(shortcut.id)->webArea());
    // While the window has the page its shortcut is pinned in the panel; the move back empties the
    // set.
    EXPECT_EQ(panel.pinned(), std::unordered_set<ID<Shortcut>>{shortcut.id});
    // A reload the move set off would reach the server first.
    ASSERT_TRUE(pageAsks(page->webView().view(), server, "/after-the-move"));
    EXPECT_EQ(requests(), 1u);

    // Later than the panel's guard against a click just after its close.
    executor.advance(seconds(1));
    browser->moveToPanel(shortcut.id);
    EXPECT_TRUE(until([&] { return !windows.isOpen(shortcut.id); }));
    EXPECT_TRUE(panel.isShowing(shortcut.id));
    EXPECT_EQ(panel.content().page(), page);
    EXPECT_TRUE(panel.pinned().empty());
    EXPECT_EQ(requests(), 1u);
}

// A page moved between the panel and a window shows at the size it had,
// but that size is the other surface's, not one the person chose here:
// only a resize of the person's own is written, as that surface's size.
TEST_F(PanelWindowTest, ASizeCarriedBetweenThePanelAndAWindowIsShownButOnlyAResizeIsWritten) {
    open();
    BrowserPopoverController& panel = *browser->panel();
    BrowserWindowController& windows = *browser->windows();
    panel.show(shortcut, {100, 10});
    // Waits for a real width, since the size read next is the one every later comparison rests on.
    ASSERT_TRUE(until([&] { return panel.window().get_width() > 1; }));
    const ContentSize panelSize = *panel.currentSize(shortcut.id);

    browser->moveToWindow(shortcut.id);
    ASSERT_TRUE(windows.isOpen(shortcut.id));
    EXPECT_EQ(windows.currentSize(shortcut.id), panelSize);
    auto shown = [&] {
        BrowserPageViewController* view = windows.content(shortcut.id);
        // The window may have no content to measure; the empty size then fails the comparison
        // instead of following a null pointer.
        return view ? ContentSize(view->get_width(), view->get_height()) : ContentSize();
    };
    EXPECT_TRUE(until([&] { return shown() == panelSize; })) << shown().width << " x " << shown().height;
    // Once the delay for a resize to settle has passed, a carried size mistaken for the person's
    // own would show as a pending write.
    executor.advance(BrowserWindowController::resizeSettleDelay);
    EXPECT_FALSE(windows.hasPendingWrites());
    // Another edit of the shortcut leaves it at that size.
    store->mutate([&](Library& library) { library.setLastVisitedURL(shortcut.id, URL::parse(server.url("/page"))); });
    executor.runPending();
    ASSERT_TRUE(settled(GTK_WIDGET(windows.window(shortcut.id)->gobj())));
    EXPECT_EQ(shown(), panelSize);

    // The person makes the window larger.
    Gtk::Window& window = *windows.window(shortcut.id);
    int width = 0;
    int height = 0;
    window.get_default_size(width, height);
    // The window's size may take in more than the page, so both grow by the same steps: a page of
    // 400 x 500 would become 460 x 540.
    window.set_default_size(width + 60, height + 40);
    const ContentSize resized{panelSize.width + 60, panelSize.height + 40};
    ASSERT_TRUE(until([&] { return shown() == resized; })) << shown().width << " x " << shown().height;
    executor.advance(BrowserWindowController::resizeSettleDelay);
    EXPECT_TRUE(windows.hasPendingWrites());

    executor.advance(seconds(1));
    browser->moveToPanel(shortcut.id);
    EXPECT_TRUE(until([&] { return !windows.isOpen(shortcut.id); }));
    ASSERT_TRUE(panel.isShowing(shortcut.id));
    // The window's new size is carried to the panel in turn, yet popoverSize stays unset below
    // because nobody resized the panel.
    EXPECT_TRUE(until([&] { return panel.currentSize(shortcut.id) == resized; }));
    panel.close();
    // Closing and flushing come before the read, so a size wrongly recorded for the panel would be
    // in the library by then.
    store->flush();
    const URLTarget written = *store->library().find(shortcut.id)->target.urlTarget();
    EXPECT_EQ(written.windowSize, resized);
    EXPECT_EQ(written.popoverSize, std::nullopt);
}

TEST_F(PanelWindowTest, ClosingAPrivateWindowEndsItsPage) {
    open([](URLTarget& web) { web.isPrivate = true; });
    BrowserWindowController& windows = *browser->windows();
    windows.show(shortcut, target());
    // The panel's cache also holds a page that a window made. Keeping a reference here lets the
    // test ask the page whether it was torn down after the cache lets go of it.
    std::shared_ptr<BrowserPage> page = browser->panel()->cachedPage(shortcut.id);
    ASSERT_NE(page, nullptr);
    windows.close(shortcut.id);
    EXPECT_TRUE(until([&] { return !windows.isOpen(shortcut.id); }));
    EXPECT_TRUE(page->isTornDown());
    EXPECT_EQ(browser->panel()->cachedPage(shortcut.id), nullptr);
}

TEST_F(PanelWindowTest, RemovingAnAccountClosesItsWindowsAndEndsTheirPages) {
    const ID<Session> work = ID<Session>::make();
    open([&](URLTarget& web) { web.sessionID = work; });
    BrowserWindowController& windows = *browser->windows();
    windows.show(shortcut, target());
    std::shared_ptr<BrowserPage> page = browser->panel()->cachedPage(shortcut.id);
    ASSERT_NE(page, nullptr);
    browser->dropPages(work);
    // No wait comes before these checks: the window must be closed and its page torn down by the
    // time dropPages returns.
    EXPECT_FALSE(windows.isOpen(shortcut.id));
    EXPECT_TRUE(page->isTornDown());
}
