// Browser windows under Xvfb with loopback pages and a recording stand-in
// for the X11 placement: sizes and when they are written, places, private
// pages, a page handed over from another host, popup windows and the key
// commands. The executor's clock is fake; GLib's loop runs the views.
#include "Features/Browser/BrowserDialogView.hpp"
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Library/SurfaceLimits.hpp"

#include "BrowserTesting.hpp"
#include "SiteServer.hpp"
#include "app/Features/Opening/OpeningFakes.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The row with the title, at any depth (filled submenus made); null when
// there is none.
const ShortcutMenu::Row* findRow(const std::vector<ShortcutMenu::Row>& rows, const std::string& title) {
    for (const ShortcutMenu::Row& row : rows) {
        if (row.title == title) return &row;
        if (const ShortcutMenu::Row* inside = findRow(row.children, title)) return inside;
    }
    return nullptr;
}

// Moves and keep-above requests as text; a window stands where it was
// last moved.
struct RecordingPlacement {
    X11Placement::Rect area{0, 0, 1920, 1080};
    std::map<const Gtk::Window*, X11Placement::Point> places;
    std::vector<std::string> calls;
    // Set: what the server tells of every window's place, whatever it was
    // asked (a window not yet placed by the window manager).
    std::optional<X11Placement::Point> reported;

    BrowserWindowController::Placement port() {
        BrowserWindowController::Placement placement;
        placement.workArea = [this] { return std::optional<X11Placement::Rect>(area); };
        placement.moveTo = [this](Gtk::Window& window, X11Placement::Point at) {
            places[&window] = at;
            calls.push_back("move " + std::to_string(at.x) + " " + std::to_string(at.y));
            return true;
        };
        placement.topLeft = [this](Gtk::Window& window) -> std::optional<X11Placement::Point> {
            if (reported) return reported;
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
        windows->defaults = [this] {
            BrowsingDefaults defaults = BrowsingDefaults::standard();
            defaults.blocksAds = false;
            defaults.newWindowLinks = NewWindowLinks::newWindow;
            defaults.pageZoom = defaultZoom;
            return defaults;
        };
        windows->pageProvider = [this](const Shortcut& shortcut, const URLTarget& target) {
            auto page = browser->makePage(shortcut.id, target, windows->defaults(), PlainAppearance::light);
            made.push_back(page);
            return page;
        };
        windows->onPinnedChanged = [this](const std::unordered_set<ID<Shortcut>>& ids) { pinned = ids; };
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
    // Opens the shortcut's window at a size and waits for its page.
    std::shared_ptr<BrowserPage> showLoaded(const Shortcut& shortcut, ContentSize size) {
        URLTarget sized = target(shortcut);
        sized.windowSize = size;
        windows->show(shortcut, sized);
        std::shared_ptr<BrowserPage> page = windows->content(shortcut.id)->page();
        EXPECT_TRUE(until([&] { return page->url() && !page->isLoading() && page->title() == "Page title"; }));
        return page;
    }
    // The panel stands in: a page view in a window of its own.
    struct PanelStandIn {
        explicit PanelStandIn(Executor& executor) : view(executor) {
            window.set_child(view);
            window.present();
        }
        ~PanelStandIn() { window.unset_child(); }
        Gtk::Window window;
        BrowserPageViewController view;
    };
    // The shortcut's page shown in the panel, which hands it over to the
    // shortcut's window when that opens.
    std::shared_ptr<BrowserPage> pageInPanel(const Shortcut& shortcut, PanelStandIn& panel) {
        auto page = browser->makePage(shortcut.id, target(shortcut), windows->defaults(), PlainAppearance::light);
        made.push_back(page);
        panel.view.setPage(page);
        windows->pageProvider = [&panel, page](const Shortcut&, const URLTarget&) {
            panel.view.setPage(nullptr);
            return page;
        };
        return page;
    }
    static ContentSize contentSize(Gtk::Window& window) {
        Gtk::Widget* content = window.get_child();
        return ContentSize{static_cast<double>(content->get_width()), static_cast<double>(content->get_height())};
    }
    // The window settled (BrowserTesting's settled), then the executor's due tasks run.
    void settled(Gtk::Widget& window) {
        ASSERT_TRUE(vellquin::testing::settled(GTK_WIDGET(window.gobj())));
        executor.runPending();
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
    // Set VELLQUIN_WINDOW_SHOT to a folder to see a window drawn (a GTK
    // snapshot of the window, web view included).
    void shoot(Gtk::Window& window, const char* name) {
        const char* folderName = std::getenv("VELLQUIN_WINDOW_SHOT");
        if (!folderName) return;
        settled(window);
        GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(window.gobj()));
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, window.get_width(), window.get_height());
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        ASSERT_NE(node, nullptr);
        GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window.gobj())), node, nullptr);
        std::string path = folderName;
        path += "/";
        path += name;
        path += ".png";
        EXPECT_TRUE(gdk_texture_save_to_png(texture, path.c_str()));
        g_object_unref(texture);
        gsk_render_node_unref(node);
        g_object_unref(paintable);
    }

    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<BrowserModule> browser;
    LoopbackServer server;
    RecordingPlacement placement;
    std::unique_ptr<BrowserWindowController> windows;
    std::vector<std::shared_ptr<BrowserPage>> made;
    std::unordered_set<ID<Shortcut>> pinned;
    std::vector<ID<Shortcut>> closedPrivate;
    std::vector<ShortcutChange> changes;
    double defaultZoom = 1.0;
};

} // namespace

// A given size is the one the page had in the panel, no size the person
// chose for the window: shown, never written.
TEST_F(BrowserWindowTest, AGivenSmallSizeOpensAtTheMinimumAndIsNotWritten) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    Counter libraryChanges(store->libraryChanged());
    windows->show(shortcut, target(shortcut), ContentSize{200, 100});
    ASSERT_TRUE(windows->isOpen(shortcut.id));
    EXPECT_TRUE(until([&] { return shownSize(shortcut.id) == ContentSize(380, 300); }));
    EXPECT_EQ(windows->currentSize(shortcut.id), ContentSize(380, 300));
    executor.advance(BrowserWindowController::resizeSettleDelay);
    EXPECT_FALSE(windows->hasPendingWrites());
    EXPECT_EQ(pinned, std::unordered_set<ID<Shortcut>>{shortcut.id});
    EXPECT_EQ(windows->window(shortcut.id)->get_title(), "Mail");
    shoot(*windows->window(shortcut.id), "window");

    // Showing it again fronts it and ignores another size.
    windows->show(shortcut, target(shortcut), ContentSize{900, 700});
    EXPECT_EQ(windows->currentSize(shortcut.id), ContentSize(380, 300));
    settled(*windows->window(shortcut.id));
    EXPECT_EQ(libraryChanges.count, 0);
    EXPECT_EQ(storedWindowSize(shortcut.id), std::nullopt);

    windows->close(shortcut.id);
    EXPECT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
    EXPECT_EQ(libraryChanges.count, 0);
    EXPECT_EQ(storedWindowSize(shortcut.id), std::nullopt);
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
    settled(*windows->window(shortcut.id));
    executor.advance(BrowserWindowController::resizeSettleDelay);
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
    settled(window);
    EXPECT_EQ(shownSize(shortcut.id), ContentSize(900, 650));

    Counter libraryChanges(store->libraryChanged());
    windows->close(shortcut.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
    EXPECT_EQ(libraryChanges.count, 1);
    EXPECT_EQ(storedWindowSize(shortcut.id), ContentSize(900, 650));
}

// The window system's answer to the size a window opens at (a screen too
// short for the default) is no size the person chose: nothing is written.
TEST_F(BrowserWindowTest, AWindowTheScreenClampsWritesNoSize) {
    Shortcut shortcut = addShortcut("Docs", "/page");
    windows->show(shortcut, target(shortcut));
    ASSERT_TRUE(until([&] { return shownSize(shortcut.id) == SurfaceLimits::windowDefault; }));
    // As a window manager fits it into a work area 56 short.
    Gtk::Window& window = *windows->window(shortcut.id);
    int width = 0;
    int height = 0;
    window.get_default_size(width, height);
    window.set_default_size(width, height - 56);
    const ContentSize clamped{SurfaceLimits::windowDefault.width, SurfaceLimits::windowDefault.height - 56};
    ASSERT_TRUE(until([&] { return shownSize(shortcut.id) == clamped; }));
    executor.advance(BrowserWindowController::resizeSettleDelay);
    EXPECT_FALSE(windows->hasPendingWrites());
    Counter libraryChanges(store->libraryChanged());
    windows->close(shortcut.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
    EXPECT_EQ(storedWindowSize(shortcut.id), std::nullopt);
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
    EXPECT_EQ(pinned, (std::unordered_set<ID<Shortcut>>{first.id, second.id}));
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

TEST_F(BrowserWindowTest, RemovingAnAccountClosesTheWindowsBrowsingInIt) {
    const ID<Session> work = ID<Session>::make();
    Shortcut inAccount = addShortcut("Work mail", "/page");
    URLTarget accountTarget = target(inAccount);
    accountTarget.sessionID = work;
    Shortcut other = addShortcut("Other", "/other");
    windows->show(inAccount, accountTarget);
    windows->show(other, target(other));
    windows->closeWindows(work);
    EXPECT_FALSE(windows->isOpen(inAccount.id));
    EXPECT_TRUE(windows->isOpen(other.id));
    EXPECT_EQ(pinned, std::unordered_set<ID<Shortcut>>{other.id});
}

TEST_F(BrowserWindowTest, APageFromAnotherHostMovesLiveWithItsCookies) {
    server.addHeader("/page", "Set-Cookie", "kept=yes; Path=/");
    Shortcut shortcut = addShortcut("Shop", "/page");
    PanelStandIn panel(executor);
    auto page = pageInPanel(shortcut, panel);
    ASSERT_TRUE(loadAndWait(*page));
    ASSERT_EQ(runInPage(page->webView().view(), "document.cookie"), "kept=yes");
    const std::size_t requests = server.requests().size();

    windows->show(shortcut, target(shortcut), ContentSize{600, 500});
    EXPECT_EQ(windows->content(shortcut.id)->page(), page);
    EXPECT_EQ(windows->content(shortcut.id)->displayed(), page);
    EXPECT_EQ(page->webView().widget().get_parent(), &windows->content(shortcut.id)->webArea());
    // A reload the move set off would reach the server first.
    ASSERT_TRUE(pageAsks(page->webView().view(), server, "/after-the-move"));
    EXPECT_EQ(server.requests().size(), requests + 1);
    EXPECT_EQ(runInPage(page->webView().view(), "document.cookie"), "kept=yes");
    windows->close(shortcut.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
}

// A page moved in from the panel with its popup open: the popup's window
// opens at once, while the server still has the new main window where it
// was made, and goes over where the main window was asked to stand.
TEST_F(BrowserWindowTest, APageMovedInWithItsPopupPutsThePopupOverItsNewWindow) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    PanelStandIn panel(executor);
    auto page = pageInPanel(shortcut, panel);
    ASSERT_TRUE(loadAndWait(*page));
    runInPage(page->webView().view(), "window.open('/popup'); 'opened'");
    ASSERT_TRUE(until([&] { return page->popup() && page->popup()->isReadyToShow(); }));

    placement.reported = X11Placement::Point{0, 0};
    windows->show(shortcut, target(shortcut), ContentSize{800, 600});
    ASSERT_TRUE(until([&] { return windows->popupWindows().size() == 1; }));
    const X11Placement::Point main = placement.places.at(windows->window(shortcut.id));
    const X11Placement::Point popup = placement.places.at(windows->popupWindows().front());
    EXPECT_GT(main.x, 200);
    EXPECT_GT(popup.x, main.x);
    EXPECT_GT(popup.y, main.y);
    windows->close(shortcut.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(shortcut.id) && windows->popupWindows().empty(); }));
}

TEST_F(BrowserWindowTest, ASitesPopupGetsAWindowOverTheMainOneThatClosesWithIt) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    std::shared_ptr<BrowserPage> page = showLoaded(shortcut, ContentSize{800, 600});
    Gtk::Window& main = *windows->window(shortcut.id);
    placement.places[&main] = X11Placement::Point{100, 50};
    placement.calls.clear();
    runInPage(page->webView().view(), "window.open('/popup'); 'opened'");
    ASSERT_TRUE(until([&] { return windows->popupWindows().size() == 1; }));
    Gtk::Window& popup = *windows->popupWindows().front();
    EXPECT_TRUE(until([&] { return contentSize(popup) == ContentSize(520, 680); }))
        << contentSize(popup).width << " x " << contentSize(popup).height;
    EXPECT_TRUE(until([&] { return popup.get_title() == "Popup title"; }));
    // Over the main window's middle, 24 right and 24 down, kept at its level.
    ASSERT_EQ(placement.calls.size(), 2u);
    const int x = 100 + (main.get_width() - 520) / 2 + 24;
    EXPECT_EQ(placement.calls[0].substr(0, 5 + std::to_string(x).size() + 1), "move " + std::to_string(x) + " ");
    // The popup's own header bar and border make its frame a little taller.
    const int y = std::stoi(placement.calls[0].substr(5 + std::to_string(x).size() + 1));
    EXPECT_LE(y, 50 + (main.get_height() - 680) / 2 + 24);
    EXPECT_GE(y, 50 + (main.get_height() - 680 - 80) / 2 + 24);
    EXPECT_EQ(placement.calls[1], "normal");
    // The main window keeps its own page.
    EXPECT_EQ(windows->content(shortcut.id)->displayed(), page);
    EXPECT_EQ(windows->content(shortcut.id)->tabs().size(), 1u);
    shoot(main, "main");
    shoot(popup, "popup");
    // A screen reader names every control of both windows' chrome, the
    // main window's tabs and their close buttons, and the find row.
    EXPECT_EQ(unnamedControls(main), std::vector<std::string>{}) << "with a popup's tab";
    EXPECT_EQ(unnamedControls(popup), std::vector<std::string>{}) << "the popup";
    EXPECT_EQ(typeNamedParts(main), std::vector<std::string>{}) << "with a popup's tab";
    EXPECT_EQ(typeNamedParts(popup), std::vector<std::string>{}) << "the popup";
    page->showFind();
    EXPECT_TRUE(until([&] { return unnamedControls(main).empty(); })) << "finding";
    EXPECT_EQ(unnamedControls(main), std::vector<std::string>{}) << "finding";

    // A link's new-window target, which the engine opens without an
    // opener to measure, asks for no size either: the person's click on
    // a link that fills the page (the window stands at the display's top
    // left, with no window manager to move it).
    page->closePopup();
    ASSERT_TRUE(until([&] { return windows->popupWindows().empty(); }));
    executor.advance(seconds(1));
    Shortcut linking = shortcut;
    linking.target.urlTarget()->newWindowLinks = NewWindowLinks::newWindow;
    store->mutate([&](Library& library) { library.update(linking); });
    until([&] { return page->applied() && page->applied()->newWindowLinks == NewWindowLinks::newWindow; });
    runInPage(page->webView().view(),
              "var a = document.createElement('a'); a.href = '/popup'; a.target = '_blank'; a.textContent = 'open';"
              "a.style = 'position:fixed;left:0;top:0;width:100vw;height:100vh;display:block';"
              "document.body.appendChild(a); 'added'");
    Gtk::Widget& view = page->webView().widget();
    double middleX = 0;
    double middleY = 0;
    ASSERT_TRUE(view.translate_coordinates(main, view.get_width() / 2.0, view.get_height() / 2.0, middleX, middleY));
    const std::string click = "xdotool mousemove " + std::to_string(static_cast<int>(middleX)) + " " +
                              std::to_string(static_cast<int>(middleY)) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    // Its window comes as soon as the engine has it ready, not in a later
    // turn behind the pages' loading (the fake clock's tasks stay unrun).
    ASSERT_TRUE(spinUntil([&] { return windows->popupWindows().size() == 1; }));
    Gtk::Window& linked = *windows->popupWindows().front();
    EXPECT_TRUE(until([&] { return contentSize(linked) == ContentSize(520, 680); }))
        << contentSize(linked).width << " x " << contentSize(linked).height;

    windows->close(shortcut.id);
    EXPECT_TRUE(until([&] { return !windows->isOpen(shortcut.id) && windows->popupWindows().empty(); }));
    EXPECT_TRUE(until([&] { return page->popup() == nullptr; }));
}

TEST_F(BrowserWindowTest, APopupIsNeverSmallerThanAWindowAndClosingItEndsItsPageOnly) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    std::shared_ptr<BrowserPage> page = showLoaded(shortcut, ContentSize{800, 600});
    runInPage(page->webView().view(), "window.open('/popup', '', 'width=300,height=200'); 'opened'");
    ASSERT_TRUE(until([&] { return windows->popupWindows().size() == 1; }));
    Gtk::Window& popup = *windows->popupWindows().front();
    EXPECT_TRUE(until([&] { return contentSize(popup) == ContentSize(380, 300); }));
    std::shared_ptr<BrowserPage> child = page->popup();
    ASSERT_NE(child, nullptr);

    // A resize of the popup is never recorded.
    popup.set_default_size(700, 600);
    ASSERT_TRUE(until([&] { return contentSize(popup) != ContentSize(380, 300); }));
    settled(popup);
    executor.advance(BrowserWindowController::resizeSettleDelay);
    EXPECT_FALSE(windows->hasPendingWrites());

    // Ctrl+W in the popup closes the popup only, and ends its page.
    EXPECT_TRUE(windows->pressKey(popup, GDK_KEY_w, GDK_CONTROL_MASK));
    EXPECT_TRUE(until([&] { return windows->popupWindows().empty() && page->popup() == nullptr; }));
    EXPECT_TRUE(child->isTornDown());
    settled(*windows->window(shortcut.id));
    EXPECT_TRUE(windows->popupWindows().empty());
    EXPECT_TRUE(windows->isOpen(shortcut.id));
}

TEST_F(BrowserWindowTest, ASizedPopupsPageIsTheSizeAskedForUnderItsOwnToolbar) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    std::shared_ptr<BrowserPage> page = showLoaded(shortcut, ContentSize{800, 600});
    runInPage(page->webView().view(), "window.open('/popup', '', 'width=400,height=300'); 'opened'");
    ASSERT_TRUE(until([&] { return windows->popupWindows().size() == 1; }));
    std::shared_ptr<BrowserPage> child = page->popup();
    ASSERT_NE(child, nullptr);
    Gtk::Widget& view = child->webView().widget();
    EXPECT_TRUE(until([&] { return view.get_width() == 400 && view.get_height() == 300; }))
        << view.get_width() << " x " << view.get_height();
    shoot(*windows->popupWindows().front(), "sized-popup");
}

TEST_F(BrowserWindowTest, APopupTheSiteClosesTakesItsWindowAlong) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    std::shared_ptr<BrowserPage> page = showLoaded(shortcut, ContentSize{800, 600});
    runInPage(page->webView().view(), "window.open('/popup'); 'opened'");
    ASSERT_TRUE(until([&] { return windows->popupWindows().size() == 1; }));
    ASSERT_TRUE(until([&] { return page->popup() && page->popup()->title() == "Popup title"; }));
    runInPage(page->popup()->webView().view(), "window.close(); 'closed'");
    EXPECT_TRUE(until([&] { return windows->popupWindows().empty(); }));
    EXPECT_TRUE(windows->isOpen(shortcut.id));
}

TEST_F(BrowserWindowTest, KeyCommandsActOnTheirOwnWindow) {
    Shortcut first = addShortcut("First", "/page");
    Shortcut second = addShortcut("Second", "/page");
    std::shared_ptr<BrowserPage> page = showLoaded(first, ContentSize{600, 400});
    showLoaded(second, ContentSize{600, 400});
    Gtk::Window& window = *windows->window(first.id);

    struct Row {
        const char* name;
        guint keyval;
        GdkModifierType state;
        bool taken;
        std::vector<ShortcutChange> changes;
    };
    const GdkModifierType ctrl = GDK_CONTROL_MASK;
    const Row rows[] = {
        {"Escape passes on", GDK_KEY_Escape, GdkModifierType(0), false, {}},
        {"a plain letter passes on", GDK_KEY_r, GdkModifierType(0), false, {}},
        {"Ctrl+T is taken and does nothing", GDK_KEY_t, ctrl, true, {}},
        {"actual size at 1.0 tells nothing", GDK_KEY_0, ctrl, true, {}},
        {"zoom out", GDK_KEY_minus, ctrl, true, {ShortcutChange::pageZoom(0.9)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        changes.clear();
        EXPECT_EQ(windows->pressKey(window, row.keyval, row.state), row.taken);
        EXPECT_EQ(changes, row.changes);
    }
    // Zooming onto the app-wide default follows the default.
    defaultZoom = 1.1;
    changes.clear();
    EXPECT_TRUE(windows->pressKey(window, GDK_KEY_equal, ctrl));
    EXPECT_EQ(changes, std::vector<ShortcutChange>{ShortcutChange::pageZoom(std::nullopt)});

    // A real Ctrl+W reaches the window under the pointer, the second one,
    // and closes only that.
    ASSERT_EQ(std::system("xdotool mousemove 200 200 key ctrl+w"), 0);
    EXPECT_TRUE(until([&] { return !windows->isOpen(second.id); }));
    EXPECT_TRUE(windows->isOpen(first.id));
    EXPECT_TRUE(page->webView().widget().get_parent() != nullptr);
}

TEST_F(BrowserWindowTest, ARefreshWithAnotherPageShowsItAndLetsTheOldOneGo) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    std::shared_ptr<BrowserPage> old = showLoaded(shortcut, ContentSize{600, 400});
    // The account changed: the panel made a page in the new store.
    URLTarget changed = target(shortcut);
    changed.isPrivate = true;
    auto fresh = browser->makePage(shortcut.id, changed, windows->defaults(), PlainAppearance::light);
    made.push_back(fresh);
    windows->refresh(shortcut, changed, fresh);
    EXPECT_EQ(windows->content(shortcut.id)->displayed(), fresh);
    EXPECT_EQ(old->webView().widget().get_parent(), nullptr);
    EXPECT_TRUE(until([&] { return fresh->title() == "Page title"; }));
    windows->close(shortcut.id);
    ASSERT_TRUE(until([&] { return !windows->isOpen(shortcut.id); }));
    EXPECT_EQ(closedPrivate, std::vector<ID<Shortcut>>{shortcut.id});
}

TEST_F(BrowserWindowTest, TheWindowsMenuShowsThePanelsPendingEditsAndActsOnTheWindow) {
    Shortcut shortcut = addShortcut("Mail", "/page");
    std::shared_ptr<BrowserPage> page = showLoaded(shortcut, ContentSize{600, 400});
    // The panel still holds an unwritten "Always on Top".
    windows->currentTarget = [&](ID<Shortcut>) {
        URLTarget pending = target(shortcut);
        pending.staysOnTop = true;
        return std::optional<URLTarget>(pending);
    };
    auto workspace = std::make_shared<RecordingWorkspace>();
    windows->workspace = workspace;
    std::vector<ID<Shortcut>> movedToPanel;
    windows->onMoveToPanel = [&](ID<Shortcut> id) { movedToPanel.push_back(id); };
    std::vector<ShortcutMenu::Row> rows = ShortcutMenu::filled(windows->menuRows(shortcut.id));

    const ShortcutMenu::Row* onTop = findRow(rows, "Always on Top");
    ASSERT_NE(onTop, nullptr);
    EXPECT_EQ(onTop->isOn, true);
    placement.calls.clear();
    onTop->action();
    EXPECT_EQ(changes, std::vector<ShortcutChange>{ShortcutChange::staysOnTop(false)});
    EXPECT_EQ(placement.calls, std::vector<std::string>{"normal"});

    // A size from the menu resizes the window and is the window's to write.
    const ShortcutMenu::Row* size = findRow(rows, "Size");
    ASSERT_NE(size, nullptr);
    ASSERT_FALSE(size->children.empty());
    size->children.front().action();
    EXPECT_EQ(windows->currentSize(shortcut.id), ContentSize(390, 760));
    EXPECT_TRUE(windows->hasPendingWrites());
    EXPECT_TRUE(until([&] { return shownSize(shortcut.id) == ContentSize(390, 760); }));

    changes.clear();
    findRow(rows, "Open in Your Browser")->action();
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + page->url()->text()});
    findRow(rows, "Open in a Panel")->action();
    EXPECT_EQ(movedToPanel, std::vector<ID<Shortcut>>{shortcut.id});
    EXPECT_EQ(changes, (std::vector<ShortcutChange>{ShortcutChange::openMode(OpenMode::system),
                                                     ShortcutChange::openMode(OpenMode::popover)}));

    // A shortcut gone from the library has no rows.
    store->mutate([&](Library& library) { library.remove(shortcut.id); });
    EXPECT_TRUE(windows->menuRows(shortcut.id).empty());
}

// A page behind a sign-in asks in its own window, on its card there, and
// the window's answer lets it in.
TEST_F(BrowserWindowTest, APageBehindASignInAsksInItsOwnWindow) {
    SiteServer site;
    site.signInPage("/vault", "Vault", "ann", "secret", "Inside");
    URLTarget vault;
    vault.url = *URL::parse(site.url("/vault"));
    Shortcut shortcut(ID<Shortcut>::make(), "Vault", Target::url(vault));
    store->mutate([&](Library& library) { library.add(shortcut); });

    windows->show(shortcut, vault, ContentSize{600, 500});
    BrowserPageViewController* view = windows->content(shortcut.id);
    ASSERT_NE(view, nullptr);
    std::shared_ptr<BrowserPage> page = view->page();
    ASSERT_TRUE(until([&] { return page->dialog() != nullptr; }));
    EXPECT_EQ(page->dialog()->message(), "Sign in to 127.0.0.1");
    ASSERT_TRUE(until([&] { return view->dialogHost().get_visible(); }));
    auto* card = dynamic_cast<BrowserDialogView*>(view->dialogHost().get_first_child());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->get_root(), windows->window(shortcut.id));
    settled(*windows->window(shortcut.id));
    EXPECT_TRUE(card->get_mapped());
    shoot(*windows->window(shortcut.id), "window-sign-in");

    card->textField().set_text("ann");
    card->passwordField().set_text("secret");
    card->primaryButton().activate();
    EXPECT_TRUE(until([&] { return !page->isLoading() && page->title() == "Inside"; }));
    EXPECT_FALSE(view->dialogHost().get_visible());
}
