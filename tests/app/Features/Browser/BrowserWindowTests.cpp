// Browser windows under Xvfb with loopback pages and a recording stand-in
// for the X11 placement: sizes and when they are written, places, private
// pages, a page handed over from another host, popup windows and the key
// commands. The executor's clock is fake; GLib's loop runs the views.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Library/SurfaceLimits.hpp"

#include "BrowserTesting.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Moves and keep-above requests as text; a window stands where it was
// last moved.
struct RecordingPlacement {
    X11Placement::Rect area{0, 0, 1920, 1080};
    std::map<const Gtk::Window*, X11Placement::Point> places;
    std::vector<std::string> calls;

    BrowserWindowController::Placement port() {
        BrowserWindowController::Placement placement;
        placement.workArea = [this] { return std::optional<X11Placement::Rect>(area); };
        placement.moveTo = [this](Gtk::Window& window, X11Placement::Point at) {
            places[&window] = at;
            calls.push_back("move " + std::to_string(at.x) + " " + std::to_string(at.y));
            return true;
        };
        placement.topLeft = [this](Gtk::Window& window) -> std::optional<X11Placement::Point> {
            auto found = places.find(&window);
            if (found == places.end()) return std::nullopt;
            return found->second;
        };
        placement.setKeepAbove = [this](Gtk::Window&, bool on) { calls.push_back(on ? "above" : "normal"); };
        return placement;
    }
};

class BrowserWindowTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        startWebViews();
        store = makeStore();
        browser = BrowserModule::make(executor, directory(), folder / "cache");
        server.answer("/page", htmlPage("<title>Page title</title><body>page</body>"));
        server.answer("/other", htmlPage("<title>Other</title><body>other</body>"));
        server.answer("/popup", htmlPage("<title>Popup title</title><body>popup</body>"));
        makeController();
    }
    void TearDown() override {
        windows.reset();
        for (auto& page : made) page->tearDown();
        LibraryStoreTest::TearDown();
    }
    void makeController() {
        windows = std::make_unique<BrowserWindowController>(*store, nullptr, "17.0", executor, placement.port());
        windows->defaults = [] {
            BrowsingDefaults defaults = BrowsingDefaults::standard();
            defaults.blocksAds = false;
            defaults.newWindowLinks = NewWindowLinks::newWindow;
            return defaults;
        };
        windows->pageProvider = [this](const Shortcut& shortcut, const URLTarget& target) {
            auto page = browser->makePage(shortcut.id, target, windows->defaults(), PlainAppearance::light);
            made.push_back(page);
            return page;
        };
        windows->onPinnedChanged = [this](const std::set<ID<Shortcut>>& ids) { pinned = ids; };
        windows->onClosedPrivatePage = [this](ID<Shortcut> id) { closedPrivate.push_back(id); };
        windows->onShortcutChange = [this](ID<Shortcut>, const ShortcutChange& change) { changes.push_back(change); };
    }
    // A web shortcut of the showing bar.
    Shortcut addShortcut(const std::string& name, const std::string& path, bool isPrivate = false) {
        URLTarget target;
        target.url = *URL::parse(server.url(path));
        target.isPrivate = isPrivate;
        Shortcut shortcut(ID<Shortcut>::make(), name, Target::url(target));
        store->mutate([&](Library& library) { library.add(shortcut); });
        return shortcut;
    }
    static const URLTarget& target(const Shortcut& shortcut) { return *shortcut.target.urlTarget(); }
    // Runs the loop and the executor's due tasks for a while.
    void turn(std::chrono::milliseconds time = std::chrono::milliseconds(100)) {
        spinUntil(
            [this] {
                executor.runPending();
                return false;
            },
            time);
    }
    bool until(const std::function<bool()>& condition) {
        return spinUntil([&] {
            executor.runPending();
            return condition();
        });
    }
    ContentSize shownSize(ID<Shortcut> id) {
        BrowserPageViewController* view = windows->content(id);
        return view ? ContentSize{static_cast<double>(view->get_width()), static_cast<double>(view->get_height())}
                    : ContentSize{};
    }
    std::optional<ContentSize> storedWindowSize(ID<Shortcut> id) {
        std::optional<Shortcut> shortcut = store->library().find(id);
        return shortcut && shortcut->target.urlTarget() ? shortcut->target.urlTarget()->windowSize : std::nullopt;
    }
    void shoot(const char* name) {
        // Set VELLQUIN_WINDOW_SHOT to a folder to see the windows drawn.
        const char* folderName = std::getenv("VELLQUIN_WINDOW_SHOT");
        if (!folderName) return;
        turn(std::chrono::milliseconds(800));
        std::string command = "import -window root ";
        command += folderName;
        command += "/";
        command += name;
        command += ".png";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<BrowserModule> browser;
    LoopbackServer server;
    RecordingPlacement placement;
    std::unique_ptr<BrowserWindowController> windows;
    std::vector<std::shared_ptr<BrowserPage>> made;
    std::set<ID<Shortcut>> pinned;
    std::vector<ID<Shortcut>> closedPrivate;
    std::vector<ShortcutChange> changes;
};

} // namespace

TEST_F(BrowserWindowTest, ASmallSizeOpensAtTheMinimumAndStaysPendingUntilTheWindowCloses) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    Counter libraryChanges(store->libraryChanged());
    windows->show(shortcut, target(shortcut), ContentSize{200, 100});
    ASSERT_TRUE(windows->isOpen(shortcut.id));
    EXPECT_TRUE(until([&] { return shownSize(shortcut.id) == ContentSize(380, 300); }));
    EXPECT_EQ(windows->currentSize(shortcut.id), ContentSize(380, 300));
    EXPECT_TRUE(windows->hasPendingWrites());
    EXPECT_EQ(pinned, std::set<ID<Shortcut>>{shortcut.id});
    EXPECT_EQ(windows->window(shortcut.id)->get_title(), "Mail");
    shoot("window");

    // Showing it again fronts it and ignores another size.
    windows->show(shortcut, target(shortcut), ContentSize{900, 700});
    EXPECT_EQ(windows->currentSize(shortcut.id), ContentSize(380, 300));
    turn();
    EXPECT_EQ(libraryChanges.count, 0);
    EXPECT_EQ(storedWindowSize(shortcut.id), std::nullopt);

    windows->close(shortcut.id);
    EXPECT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
    EXPECT_EQ(libraryChanges.count, 1);
    EXPECT_EQ(storedWindowSize(shortcut.id), ContentSize(380, 300));
    EXPECT_FALSE(windows->hasPendingWrites());
    EXPECT_TRUE(pinned.empty());
}

TEST_F(BrowserWindowTest, AnAddressOutsideTheWebOpensNothing) {
    URLTarget mail;
    mail.url = *URL::parse("mailto:someone@example.com");
    Shortcut shortcut(ID<Shortcut>::make(), "Write", Target::url(mail));
    windows->show(shortcut, mail, ContentSize{500, 500});
    EXPECT_FALSE(windows->isOpen(shortcut.id));
    EXPECT_FALSE(windows->hasPendingWrites());
    EXPECT_TRUE(made.empty());
}

TEST_F(BrowserWindowTest, ThePersonsResizeIsWrittenOnceWhenTheWindowClosesAndWinsOverTheLibrary) {
    Shortcut shortcut = addShortcut("Docs", "/page");
    URLTarget stored = target(shortcut);
    stored.windowSize = ContentSize{800, 600};
    windows->show(shortcut, stored);
    ASSERT_TRUE(until([&] { return shownSize(shortcut.id) == ContentSize(800, 600); }));
    turn();
    EXPECT_FALSE(windows->hasPendingWrites());

    // The person drags the window larger: nothing counts until it settles.
    Gtk::Window& window = *windows->window(shortcut.id);
    int width = 0;
    int height = 0;
    window.get_default_size(width, height);
    window.set_default_size(width + 100, height + 50);
    ASSERT_TRUE(until([&] { return shownSize(shortcut.id) == ContentSize(900, 650); }));
    EXPECT_FALSE(windows->hasPendingWrites());
    executor.advance(BrowserWindowController::resizeSettleDelay);
    EXPECT_TRUE(windows->hasPendingWrites());
    EXPECT_EQ(windows->currentSize(shortcut.id), ContentSize(900, 650));

    // A library change of the size does not undo the person's own.
    URLTarget changed = target(shortcut);
    changed.windowSize = ContentSize{700, 500};
    windows->refresh(shortcut, changed, windows->content(shortcut.id)->page());
    turn(std::chrono::milliseconds(300));
    EXPECT_EQ(shownSize(shortcut.id), ContentSize(900, 650));

    Counter libraryChanges(store->libraryChanged());
    windows->close(shortcut.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
    EXPECT_EQ(libraryChanges.count, 1);
    EXPECT_EQ(storedWindowSize(shortcut.id), ContentSize(900, 650));
}

TEST_F(BrowserWindowTest, ALibraryChangeResizesAWindowWithoutAPendingSize) {
    Shortcut shortcut = addShortcut("Docs", "/page");
    windows->show(shortcut, target(shortcut));
    ASSERT_TRUE(until([&] { return shownSize(shortcut.id) == SurfaceLimits::windowDefault; }));
    URLTarget changed = target(shortcut);
    changed.windowSize = ContentSize{700, 500};
    changed.staysOnTop = true;
    placement.calls.clear();
    windows->refresh(shortcut, changed, windows->content(shortcut.id)->page());
    EXPECT_TRUE(until([&] { return shownSize(shortcut.id) == ContentSize(700, 500); }));
    executor.advance(BrowserWindowController::resizeSettleDelay);
    EXPECT_FALSE(windows->hasPendingWrites());
    EXPECT_EQ(placement.calls, std::vector<std::string>{"above"});
}

TEST_F(BrowserWindowTest, TheFirstWindowIsCentredTheNextCascadesAndAReopenedOneComesBackToItsPlace) {
    Shortcut first = addShortcut("First", "/page");
    Shortcut second = addShortcut("Second", "/other");
    const ContentSize size{1000, 700};
    windows->show(first, target(first), size);
    windows->show(second, target(second), size);
    ASSERT_EQ(placement.calls.size(), 4u);
    // Centred: the frame is the content and the header bar.
    EXPECT_EQ(placement.calls[0].substr(0, 9), "move 460 ");
    const int top = std::stoi(placement.calls[0].substr(9));
    EXPECT_LT(top, (1080 - 700) / 2);
    EXPECT_GT(top, (1080 - 800) / 2);
    EXPECT_EQ(placement.calls[1], "normal");
    EXPECT_EQ(placement.calls[2], "move 484 " + std::to_string(top + 24));

    // The person moves the second window; it reopens there.
    placement.places[windows->window(second.id)] = X11Placement::Point{50, 60};
    windows->close(second.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(second.id); }));
    placement.calls.clear();
    windows->show(second, target(second));
    ASSERT_FALSE(placement.calls.empty());
    EXPECT_EQ(placement.calls[0], "move 50 60");
    // The page was kept by its host; the same shortcut gets a new one here
    // only because the test's provider makes one each time.
    EXPECT_EQ(pinned, (std::set<ID<Shortcut>>{first.id, second.id}));
}

TEST_F(BrowserWindowTest, ClosingAPrivateWindowReportsItsPageButHandingThePageOverDoesNot) {
    Shortcut secret = addShortcut("Secret", "/page", true);
    windows->show(secret, target(secret));
    windows->close(secret.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(secret.id); }));
    EXPECT_EQ(closedPrivate, std::vector<ID<Shortcut>>{secret.id});

    closedPrivate.clear();
    windows->show(secret, target(secret));
    std::shared_ptr<BrowserPage> page = windows->content(secret.id)->page();
    windows->releasePage(secret.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(secret.id); }));
    EXPECT_TRUE(closedPrivate.empty());
    // Let go of: another host may take the view now.
    EXPECT_EQ(page->webView().widget().get_parent(), nullptr);
}

TEST_F(BrowserWindowTest, APageFromAnotherHostMovesLiveWithItsCookies) {
    server.addHeader("/page", "Set-Cookie", "kept=yes; Path=/");
    Shortcut shortcut = addShortcut("Shop", "/page");
    // The panel stands in: a page view in a window of its own.
    auto page = browser->makePage(shortcut.id, target(shortcut), windows->defaults(), PlainAppearance::light);
    made.push_back(page);
    Gtk::Window panel;
    BrowserPageViewController panelView;
    panel.set_child(panelView);
    panel.present();
    panelView.setPage(page);
    ASSERT_TRUE(loadAndWait(*page));
    ASSERT_EQ(runInPage(page->webView().view(), "document.cookie"), "kept=yes");
    const std::size_t requests = server.requests().size();

    windows->pageProvider = [&](const Shortcut&, const URLTarget&) {
        panelView.setPage(nullptr);
        return page;
    };
    windows->show(shortcut, target(shortcut), ContentSize{600, 500});
    EXPECT_EQ(windows->content(shortcut.id)->page(), page);
    EXPECT_EQ(windows->content(shortcut.id)->displayed(), page);
    EXPECT_EQ(page->webView().widget().get_parent(), &windows->content(shortcut.id)->webArea());
    turn();
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(runInPage(page->webView().view(), "document.cookie"), "kept=yes");
    windows->close(shortcut.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
    panel.unset_child();
}
