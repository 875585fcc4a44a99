// The panel browser with real web views against loopback pages, on a
// library store in a temporary support folder and a fake clock: the cache's
// limit and reuse, memory pressure, what a close writes, private pages, the
// walk after a library change, the reopen guard and the key commands.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPopoverController.hpp"
#include "Platform/X11Placement.hpp"

#include "BrowserTesting.hpp"
#include "app/Features/MenuBar/MenuRowsText.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

class PanelTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        startWebViews();
        for (int i = 1; i <= 9; ++i) {
            const std::string path = "/p" + std::to_string(i);
            server.answer(path, htmlPage("<title>Page " + std::to_string(i) + "</title><body>page</body>"));
            server.answer(path + "b", htmlPage("<title>Later</title><body>later</body>"));
            URLTarget web{.url = *URL::parse(server.url(path))};
            shortcuts.emplace_back(ID<Shortcut>::make(), "Page " + std::to_string(i), Target::url(web));
        }
    }
    void TearDown() override {
        if (panel) {
            panel->close();
            for (const Shortcut& shortcut : shortcuts) panel->dropPage(shortcut.id);
        }
        browser.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    // The store over a bar holding the shortcuts, edited first; then the
    // module and its panel.
    void open(const std::function<void(std::vector<Shortcut>&)>& edit = nullptr) {
        if (edit) edit(shortcuts);
        writeBars({{"A", "library.json"}});
        write("library.json", Library(1, shortcuts));
        store = makeStore();
        // No rules to compile: the user's compiled store is shared with any
        // app a parallel test starts, which may be compiling or pruning it.
        browser = BrowserModule::make(executor, directory(), folder / "cache",
                                      BrowserModule::BlockerFolders{folder / "filters", folder / rulesFolder});
        panel = &browser->makePanel(*store);
        panel->start();
        store->libraryChanged().connect([this] { ++libraryWrites; });
    }
    URLTarget& web(std::vector<Shortcut>& list, int index) { return *list[index].target.urlTarget(); }
    std::optional<Shortcut> stored(int index) const { return store->library().find(shortcuts[index].id); }
    // Shows a shortcut's page and waits until it has loaded.
    std::shared_ptr<BrowserPage> showLoaded(int index) {
        panel->show(shortcuts[index], {100, 10});
        std::shared_ptr<BrowserPage> page = panel->cachedPage(shortcuts[index].id);
        // A first page starts the engine's processes, slow on a loaded machine.
        EXPECT_TRUE(page && spinUntil([&] { return page->url() && !page->isLoading(); }, std::chrono::seconds(30)))
            << index << " " << (page && page->url() ? page->url()->text() : "none") << " "
            << (page && page->isLoading()) << " " << server.requests().size();
        return page;
    }
    std::size_t requestsFor(const std::string& path) const {
        const auto& all = server.requests();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
    }
    void shoot(const char* name) {
        // Set VELLQUIN_PANEL_SHOT to a folder to see the panel drawn.
        const char* folderName = std::getenv("VELLQUIN_PANEL_SHOT");
        if (!folderName) return;
        GtkWidget* window = GTK_WIDGET(panel->window().gobj());
        EXPECT_TRUE(nextFrame(window));
        GdkPaintable* paintable = gtk_widget_paintable_new(window);
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, gtk_widget_get_width(window), gtk_widget_get_height(window));
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        ASSERT_NE(node, nullptr);
        GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, nullptr);
        const std::string file = std::string(folderName) + "/" + name + ".png";
        EXPECT_TRUE(gdk_texture_save_to_png(texture, file.c_str()));
        g_object_unref(texture);
        gsk_render_node_unref(node);
        g_object_unref(paintable);
    }

    LoopbackServer server;
    // Where the blocker finds its rules, in the test's folder.
    std::string rulesFolder = "no-rules";
    std::vector<Shortcut> shortcuts;
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<BrowserModule> browser;
    BrowserPopoverController* panel = nullptr;
    int libraryWrites = 0;
};

} // namespace

TEST_F(PanelTest, NinePagesTearDownTheOldestUnprotectedAndAReopenedPageLoadsNothing) {
    open([this](std::vector<Shortcut>& list) { web(list, 0).keepsPlaying = true; });
    std::vector<std::shared_ptr<BrowserPage>> pages;
    for (int i = 0; i < 3; ++i) pages.push_back(showLoaded(i));
    shoot("panel");
    panel->close();
    // The rest are made as a window takes them, without loading.
    for (int i = 3; i < 9; ++i) pages.push_back(panel->takePage(shortcuts[i], web(shortcuts, i), true));

    // The first keeps playing, so the second, the oldest of the others, goes.
    EXPECT_EQ(panel->cachedCount(), 8u);
    EXPECT_EQ(panel->cachedPage(shortcuts[0].id), pages[0]);
    EXPECT_EQ(panel->cachedPage(shortcuts[1].id), nullptr);
    EXPECT_TRUE(pages[1]->isTornDown());

    // Opened again, the third page is the same object and asks for nothing.
    executor.advance(seconds(1));
    panel->show(shortcuts[2], {100, 10});
    EXPECT_TRUE(panel->isShowing(shortcuts[2].id));
    EXPECT_EQ(panel->content().page(), pages[2]);
    // A reload would have reached the server before a request the page
    // makes after it.
    runInPage(pages[2]->webView().view(), "fetch('/p3b'); 'asked'");
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/p3b") == 1; }));
    EXPECT_EQ(requestsFor("/p3"), 1u);

    // A page a window takes back into the panel leaves its window first.
    std::vector<ID<Shortcut>> released;
    panel->releaseFromWindow = [&](ID<Shortcut> id) { released.push_back(id); };
    panel->setPinned({shortcuts[4].id});
    panel->show(shortcuts[4], {100, 10});
    EXPECT_EQ(released, std::vector<ID<Shortcut>>{shortcuts[4].id});
    EXPECT_EQ(panel->content().page(), pages[4]);
}

TEST_F(PanelTest, MemoryPressureKeepsTheShownAndProtectedPages) {
    open([this](std::vector<Shortcut>& list) { web(list, 3).keepsPlaying = true; });
    std::vector<std::string> before = log();
    panel->memoryPressure();
    std::vector<std::string> lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "memory pressure: pages evicted, 0 kept"), lines.end());

    for (int i = 1; i < 6; ++i) panel->takePage(shortcuts[i], web(shortcuts, i), true);
    showLoaded(0);
    panel->setPinned({shortcuts[1].id, shortcuts[2].id});
    clearLog();
    panel->memoryPressure();
    lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "memory pressure: pages evicted, 4 kept"), lines.end());
    for (int i : {0, 1, 2, 3}) EXPECT_NE(panel->cachedPage(shortcuts[i].id), nullptr) << i;
    for (int i : {4, 5}) EXPECT_EQ(panel->cachedPage(shortcuts[i].id), nullptr) << i;
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
}

TEST_F(PanelTest, AClosingWritesSizeVisitAndEditsInOneEdit) {
    open([this](std::vector<Shortcut>& list) { web(list, 1).lastVisitedURL = URL::parse(server.url("/p2b")); });
    // Without a shown page a finished resize records nothing.
    panel->content().endResize(ContentSize(700, 700));
    EXPECT_EQ(panel->currentSize(shortcuts[0].id), std::nullopt);

    std::shared_ptr<BrowserPage> page = showLoaded(0);
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/p1b#part"))); }));
    panel->content().endResize(ContentSize(500, 600));
    panel->record(ShortcutChange::userAgent(BrowserAgent::firefox), shortcuts[0].id);
    // The page takes the edit now; the library waits for the close.
    EXPECT_EQ(page->applied()->userAgent, BrowserAgent::firefox);
    EXPECT_EQ(libraryWrites, 0);
    EXPECT_EQ(panel->currentSize(shortcuts[0].id), ContentSize(500, 600));

    panel->close();
    EXPECT_EQ(libraryWrites, 1);
    const URLTarget written = *stored(0)->target.urlTarget();
    EXPECT_EQ(written.popoverSize, ContentSize(500, 600));
    EXPECT_EQ(written.lastVisitedURL, URL::parse(server.url("/p1b")));
    EXPECT_EQ(written.userAgent, BrowserAgent::firefox);

    // A close without a web address to resume at keeps the last one.
    std::shared_ptr<BrowserPage> resumed = showLoaded(1);
    EXPECT_EQ(resumed->url(), URL::parse(server.url("/p2b")));
    ASSERT_TRUE(loadFinishes(*resumed, [&] { resumed->navigate(*URL::parse("about:blank")); }));
    panel->close();
    EXPECT_EQ(stored(1)->target.urlTarget()->lastVisitedURL, URL::parse(server.url("/p2b")));
    EXPECT_EQ(libraryWrites, 1);
}

TEST_F(PanelTest, APrivatePageIsDroppedOnCloseWithNoVisit) {
    open([this](std::vector<Shortcut>& list) { web(list, 0).isPrivate = true; });
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    EXPECT_TRUE(page->key().isPrivate);
    EXPECT_TRUE(webkit_network_session_is_ephemeral(page->webView().session()));
    panel->close();
    EXPECT_EQ(panel->cachedPage(shortcuts[0].id), nullptr);
    EXPECT_TRUE(page->isTornDown());
    EXPECT_EQ(panel->content().page(), nullptr);
    EXPECT_EQ(stored(0)->target.urlTarget()->lastVisitedURL, std::nullopt);
    EXPECT_EQ(libraryWrites, 0);
}

TEST_F(PanelTest, PrivateChosenWhileShownRebuildsThePageInAnEphemeralSession) {
    open();
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    EXPECT_FALSE(webkit_network_session_is_ephemeral(page->webView().session()));
    panel->record(ShortcutChange::account(std::nullopt, true), shortcuts[0].id);
    // Written at once, while the panel shows.
    EXPECT_EQ(libraryWrites, 1);
    EXPECT_TRUE(stored(0)->target.urlTarget()->isPrivate);
    executor.runPending();

    std::shared_ptr<BrowserPage> rebuilt = panel->cachedPage(shortcuts[0].id);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, page);
    EXPECT_TRUE(page->isTornDown());
    EXPECT_TRUE(rebuilt->key().isPrivate);
    EXPECT_TRUE(webkit_network_session_is_ephemeral(rebuilt->webView().session()));
    EXPECT_EQ(panel->content().page(), rebuilt);
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    EXPECT_TRUE(spinUntil([&] { return rebuilt->url() && !rebuilt->isLoading(); }));
}

TEST_F(PanelTest, TheWalkKeepsPendingEditsAndDropsPagesOfGoneShortcuts) {
    open();
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    panel->record(ShortcutChange::pageAppearance(PageAppearance::dark), shortcuts[0].id);
    std::shared_ptr<BrowserPage> windowed = panel->takePage(shortcuts[1], web(shortcuts, 1), true);
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    panel->setPinned({shortcuts[1].id});
    std::vector<std::string> handed;
    panel->onWindowedPageChanged = [&](const Shortcut& shortcut, const URLTarget&,
                                       const std::shared_ptr<BrowserPage>& given) {
        handed.push_back(shortcut.name + (given == windowed ? " same" : " new"));
    };
    std::vector<ID<Shortcut>> gone;
    panel->onShortcutGone = [&](ID<Shortcut> id) { gone.push_back(id); };

    // An edit elsewhere: the pending edit stays on the page.
    store->mutate([&](Library& library) { library.apply(ShortcutChange::showInMenuBar(false), shortcuts[5].id); });
    executor.runPending();
    EXPECT_EQ(page->applied()->pageAppearance, PageAppearance::dark);
    EXPECT_EQ(handed, std::vector<std::string>{"Page 2 same"});

    // The window's shortcut turns private: its page moves to a new store.
    handed.clear();
    store->mutate([&](Library& library) { library.apply(ShortcutChange::account(std::nullopt, true), shortcuts[1].id); });
    executor.runPending();
    EXPECT_EQ(handed, std::vector<std::string>{"Page 2 new"});
    EXPECT_TRUE(windowed->isTornDown());
    EXPECT_TRUE(panel->cachedPage(shortcuts[1].id)->key().isPrivate);

    // Both shortcuts leave the library: the window closes, the panel too.
    store->mutate([&](Library& library) {
        library.remove(shortcuts[0].id);
        library.remove(shortcuts[1].id);
    });
    executor.runPending();
    EXPECT_EQ(gone, std::vector<ID<Shortcut>>{shortcuts[1].id});
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->cachedCount(), 0u);
}

TEST_F(PanelTest, WorkThePanelDeferredDoesNotRunOnceItIsGone) {
    open();
    std::vector<ID<Shortcut>> gone;
    panel->onShortcutGone = [&](ID<Shortcut> id) { gone.push_back(id); };
    // A deleted shortcut posts the walk that would report it gone; the
    // playback poll is due in two seconds.
    store->mutate([&](Library& library) { library.remove(shortcuts[3].id); });
    panel = nullptr;
    browser.reset();
    executor.runPending();
    executor.advance(seconds(5));
    EXPECT_TRUE(gone.empty());
}

TEST_F(PanelTest, AClickRightAfterACloseOrBeforeTheFirstFrameLeavesThePanelAsItWas) {
    open();
    // A click again before the panel has drawn anything leaves it shown:
    // on a busy start both clicks come in before the first one's panel is seen.
    panel->show(shortcuts[0], {100, 10});
    showLoaded(0);
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    ASSERT_TRUE(nextFrame(GTK_WIDGET(panel->window().gobj())));
    // Once drawn, the same shortcut toggles the panel.
    panel->show(shortcuts[0], {100, 10});
    EXPECT_FALSE(panel->isShown());
    panel->show(shortcuts[0], {104, 12});
    EXPECT_FALSE(panel->isShown());
    executor.advance(seconds(0.3));
    panel->show(shortcuts[0], {100, 10});
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    // Another shortcut opens at once, in place of the shown one.
    panel->show(shortcuts[1], {100, 10});
    EXPECT_TRUE(panel->isShowing(shortcuts[1].id));
    EXPECT_EQ(panel->content().page(), panel->cachedPage(shortcuts[1].id));

    // Not a web address: nothing, and no size kept.
    Shortcut mail(ID<Shortcut>::make(), "Mail", Target::url(URLTarget{.url = *URL::parse("mailto:a@example.com")}));
    panel->show(mail, {100, 10}, ContentSize(500, 500));
    EXPECT_TRUE(panel->isShowing(shortcuts[1].id));
    EXPECT_EQ(panel->currentSize(mail.id), std::nullopt);
}

// On a busy start the panel can take the focus and lose it (to the tray
// host's own click handling or the window manager) before it has drawn
// anything: it stays, draws and takes the focus back; once seen, losing the
// focus closes it.
TEST_F(PanelTest, APanelThatLosesTheFocusBeforeItIsDrawnStaysAndTakesItBack) {
    open();
    showLoaded(0);
    ASSERT_TRUE(nextFrame(GTK_WIDGET(panel->window().gobj())));
    panel->close();
    // The panel's first frame held back: this handler runs before the one the
    // panel connects as it shows. The window of the next showing, made
    // without a surface, is given one to hold.
    GtkWidget* window = GTK_WIDGET(panel->window().gobj());
    gtk_widget_realize(window);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    ASSERT_NE(clock, nullptr);
    bool holding = true;
    const gulong holder = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* held, gpointer hold) {
                                               if (*static_cast<bool*>(hold)) {
                                                   g_signal_stop_emission_by_name(held, "after-paint");
                                               }
                                           }),
                                           &holding);
    panel->show(shortcuts[1], {100, 10});
    ASSERT_EQ(gtk_widget_get_frame_clock(window), clock);
    ASSERT_TRUE(iterateUntil([&] { return panel->window().is_active(); }));

    Gtk::Window other;
    other.set_default_size(200, 100);
    other.present();
    ASSERT_TRUE(iterateUntil([&] { return other.is_active(); }));
    EXPECT_FALSE(panel->window().is_active());
    EXPECT_TRUE(panel->isShowing(shortcuts[1].id));

    holding = false;
    ASSERT_TRUE(nextFrame(window));
    // The clock goes with the window at the close below.
    g_signal_handler_disconnect(clock, holder);
    EXPECT_TRUE(panel->isShowing(shortcuts[1].id));
    EXPECT_TRUE(iterateUntil([&] { return panel->window().is_active(); }));

    // Seen: another window taking the keyboard now, as a click elsewhere
    // gives it, closes the panel.
    X11Placement::presentNow(other);
    ASSERT_TRUE(iterateUntil([&] { return !panel->window().is_active(); }));
    executor.advance(seconds(BrowserPopoverController::deactivationGrace));
    EXPECT_FALSE(panel->isShown());
}

// GTK 4.8 tells a screen reader of a window shown again as a child of
// itself, and the reader loses it: each showing is a window never shown,
// holding the page, and the window of the showing before goes.
TEST_F(PanelTest, EachShowingIsAWindowNeverShownBefore) {
    open();
    GListModel* toplevels = gtk_window_get_toplevels();
    std::optional<guint> windowCount;
    GWeakRef before;
    g_weak_ref_init(&before, nullptr);
    for (int time = 0; time < 4; ++time) {
        SCOPED_TRACE(time);
        std::shared_ptr<BrowserPage> page = showLoaded(time % 2);
        Gtk::Window& window = panel->window();
        EXPECT_TRUE(page->webView().widget().is_ancestor(window));
        ASSERT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
        GtkWindow* shown = window.gobj();
        g_weak_ref_set(&before, shown);
        panel->close();
        // Kept until the loop turns, and never the next showing's.
        EXPECT_NE(panel->window().gobj(), shown);
        executor.runPending();
        GObject* gone = static_cast<GObject*>(g_weak_ref_get(&before));
        EXPECT_EQ(gone, nullptr);
        if (gone) g_object_unref(gone);
        EXPECT_FALSE(panel->window().get_realized());
        // No window is left behind.
        if (!windowCount) windowCount = g_list_model_get_n_items(toplevels);
        EXPECT_EQ(g_list_model_get_n_items(toplevels), *windowCount);
    }
    g_weak_ref_clear(&before);
}

// A screen reader's reading keys take the keyboard for about 10 ms and give
// it back: the panel stays. Away for the grace, as a click elsewhere leaves
// it, it closes; a hold keeps it.
TEST_F(PanelTest, TheKeyboardTakenAwayForAMomentLeavesThePanelOpen) {
    open();
    showLoaded(0);
    Gtk::Window& window = panel->window();
    ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
    Gtk::Window other;
    other.set_default_size(200, 100);
    const Duration grace = seconds(BrowserPopoverController::deactivationGrace);
    const Duration moment = std::chrono::milliseconds(1);
    auto away = [&] {
        X11Placement::presentNow(other);
        return iterateUntil([&] { return other.is_active() && !window.is_active(); });
    };
    auto back = [&] {
        X11Placement::presentNow(window);
        return iterateUntil([&] { return window.is_active(); });
    };

    // Away and back just before the grace ends, twice: the close never comes.
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(away());
        executor.advance(grace - moment);
        EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
        ASSERT_TRUE(back());
        executor.advance(grace * 2);
        EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    }

    // A hold while away keeps it past the grace.
    panel->beginHold();
    ASSERT_TRUE(away());
    executor.advance(grace * 2);
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    panel->endHold();
    ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));

    // Away for the grace: closed.
    ASSERT_TRUE(away());
    executor.advance(grace - moment);
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    executor.advance(moment);
    EXPECT_FALSE(panel->isShown());
}

// A page takes Tab and Shift+Tab as its own: F6 and Shift+F6 go between it
// and the toolbar, Ctrl+L and Alt+D to the address, as a person presses
// them; Escape in the address goes back to the page, then closes the panel.
TEST_F(PanelTest, APageIsLeftAndFoundAgainByKeys) {
    open();
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    ASSERT_TRUE(page);
    Gtk::Window& window = panel->window();
    ASSERT_TRUE(iterateUntil([&] { return window.is_active(); }));
    Gtk::Widget& web = page->webView().widget();
    Gtk::Entry& address = panel->content().chrome().addressField();
    auto inAddress = [&] {
        const Gtk::Widget* focus = window.get_focus();
        return focus && (focus == &address || focus->is_ancestor(address));
    };
    auto inToolbar = [&] {
        const Gtk::Widget* focus = window.get_focus();
        return focus && !inAddress() && focus->is_ancestor(panel->content().chrome());
    };
    ASSERT_TRUE(iterateUntil([&] { return web.has_focus(); }));
    enum class Where { page, address, toolbar };
    struct Step {
        const char* keys;
        Where where;
    };
    const Step steps[] = {
        {"F6", Where::address},       {"F6", Where::page},    {"shift+F6", Where::address},
        {"Tab", Where::toolbar},      {"F6", Where::page},    {"alt+d", Where::address},
        {"Escape", Where::page},      {"ctrl+l", Where::address}, {"Escape", Where::page},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_EQ(std::system((std::string("xdotool key ") + step.keys).c_str()), 0);
        EXPECT_TRUE(iterateUntil([&] {
            switch (step.where) {
            case Where::page: return web.has_focus();
            case Where::address: return inAddress();
            case Where::toolbar: return inToolbar();
            }
            return false;
        }));
        EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    }
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_TRUE(iterateUntil([&] { return !panel->isShown(); }));
}

// Whether a child of this process runs the program of that name.
static bool childRuns(const std::string& name) {
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state, ppid;
        if (stat >> pid >> comm >> state >> ppid && ppid == parent && comm == "(" + name + ")" && state != "Z") {
            return true;
        }
    }
    return false;
}

// A tray click while the blocker's start is on its way: the panel shows at
// once, its page waiting with its address, and stays so, drawn, while a
// child compiles the rules.
TEST_F(PanelTest, AClickWhileTheBlockersStartIsPendingShowsThePanelAtOnce) {
    rulesFolder = "rules";
    const std::filesystem::path rules = folder / rulesFolder / "AdBlock" / "adblock-rules.json";
    std::filesystem::create_directories(rules.parent_path());
    std::ofstream(rules) << R"([{"trigger":{"url-filter":"ad"},"action":{"type":"block"}}])";
    const std::filesystem::path compiler = folder / "compiler";
    std::ofstream(compiler) << "#!/bin/sh\ncat >/dev/null\nexec tail -f /dev/null\n";
    std::filesystem::permissions(compiler, std::filesystem::perms::owner_all);
    open();
    browser->compileRulesApart(compiler);
    browser->prepareBlocker();

    panel->show(shortcuts[0], {100, 10});
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    std::shared_ptr<BrowserPage> page = panel->cachedPage(shortcuts[0].id);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->waitsForRules());
    EXPECT_EQ(page->url(), web(shortcuts, 0).url);
    ASSERT_TRUE(nextFrame(GTK_WIDGET(panel->window().gobj())));

    // The rules read and handed to the child, which never ends here.
    ASSERT_TRUE(spinUntil([&] {
        executor.runPending();
        return childRuns("tail");
    }, std::chrono::seconds(30)));
    EXPECT_TRUE(panel->isShowing(shortcuts[0].id));
    EXPECT_TRUE(page->waitsForRules());
    ASSERT_TRUE(nextFrame(GTK_WIDGET(panel->window().gobj())));
    EXPECT_EQ(requestsFor("/p1"), 0u);
}

TEST_F(PanelTest, KeyCommandsActOnTheShownPage) {
    open();
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    const auto ctrl = GDK_CONTROL_MASK;
    const auto none = static_cast<GdkModifierType>(0);

    EXPECT_TRUE(panel->handleKey(GDK_KEY_equal, ctrl));
    EXPECT_EQ(page->applied()->pageZoom, 1.1);
    EXPECT_EQ(libraryWrites, 0);
    EXPECT_FALSE(panel->handleKey(GDK_KEY_c, ctrl));

    // Ctrl+F puts the focus in the find row's field, whose own Escape ends
    // finding: the panel leaves Escape to a field being edited. Escape is the
    // question's while one waits.
    EXPECT_TRUE(panel->handleKey(GDK_KEY_f, ctrl));
    EXPECT_TRUE(page->isFinding());
    EXPECT_FALSE(panel->handleKey(GDK_KEY_Escape, none));
    EXPECT_TRUE(page->isFinding());
    page->hideFind();
    EXPECT_TRUE(panel->isShown());
    page->ask(BrowserDialog::Alert{}, "Hello", std::nullopt, [](bool, std::optional<std::string>, std::optional<std::string>) {});
    EXPECT_FALSE(panel->handleKey(GDK_KEY_Escape, none));
    EXPECT_TRUE(panel->isShown());
    page->setDialog(nullptr);

    EXPECT_TRUE(panel->handleKey(GDK_KEY_Escape, none));
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(stored(0)->target.urlTarget()->pageZoom, std::optional<double>(1.1));
    EXPECT_FALSE(panel->handleKey(GDK_KEY_r, ctrl));
}


// The panel draws its page as a window does: nothing of an earlier page or
// of the panel shows through a page that sets no background.
TEST_F(PanelTest, APlainPageAfterAColouredOneShowsOnlyItsOwnWhite) {
    server.answer("/blocks", htmlPage(colouredBlocksPage()));
    server.answer("/plain", htmlPage(plainTextPage()));
    open([&](std::vector<Shortcut>& list) { web(list, 0).url = *URL::parse(server.url("/blocks")); });
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(showsColouredBlocks(page->webView().view()));
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/plain"))); }));
    EXPECT_TRUE(showsOnlyPageBackground(page->webView().view()));
    for (int notch = 0; notch < 3; ++notch) runInPage(page->webView().view(), "window.scrollBy(0, 53)");
    EXPECT_TRUE(showsOnlyPageBackground(page->webView().view()));
}

// Escape from the keyboard, as the person presses it: in an open menu it
// closes that menu alone, and only then the panel.
TEST_F(PanelTest, EscapeInAMenuClosesOnlyTheMenu) {
    open();
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    ASSERT_TRUE(page && loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/p1b"))); }));
    ASSERT_TRUE(spinUntil([&] { return page->canGoBack(); }));
    BrowserChromeView& chrome = panel->content().chrome();
    auto escape = [] { return std::system("xdotool key Escape") == 0; };
    struct Row {
        const char* name;
        std::function<void()> open;
        std::function<Gtk::Widget*()> menu;
    };
    const Row rows[] = {
        {"the more menu", [&] { chrome.moreMenu().popup(); }, [&] { return chrome.moreMenu().get_popover(); }},
        {"the back menu", [&] { chrome.showHistory(true); }, [&] { return &chrome.historyMenu(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(panel->isShown());
        row.open();
        ASSERT_TRUE(spinUntil([&] { return row.menu()->get_mapped(); }));
        EXPECT_FALSE(panel->handleKey(GDK_KEY_Escape, static_cast<GdkModifierType>(0)));
        ASSERT_TRUE(escape());
        EXPECT_TRUE(spinUntil([&] { return !row.menu()->get_visible(); }));
        // What the closing set off has run and the panel has drawn since.
        EXPECT_TRUE(untilIdle());
        EXPECT_TRUE(nextFrame(GTK_WIDGET(panel->window().gobj())));
        EXPECT_TRUE(panel->isShown());
    }
    ASSERT_TRUE(escape());
    EXPECT_TRUE(spinUntil([&] { return !panel->isShown(); }));
}

TEST_F(PanelTest, RemovingAnAccountDropsOnlyItsUnprotectedPages) {
    const ID<Session> work = ID<Session>::make();
    open([&](std::vector<Shortcut>& list) {
        web(list, 0).sessionID = work;
        web(list, 1).sessionID = work;
        web(list, 2).sessionID = work;
        web(list, 2).keepsPlaying = true;
        web(list, 4).sessionID = work;
        web(list, 4).isPrivate = true;
    });
    for (int i = 0; i < 5; ++i) panel->takePage(shortcuts[i], web(shortcuts, i), true);
    panel->setPinned({shortcuts[1].id});
    browser->dropPages(work);
    EXPECT_EQ(panel->cachedPage(shortcuts[0].id), nullptr);
    // Pinned, playing, the default account's and a private page stay.
    for (int i : {1, 2, 3, 4}) EXPECT_NE(panel->cachedPage(shortcuts[i].id), nullptr) << i;
}

TEST_F(PanelTest, ThePlaybackPollPublishesEveryTwoSeconds) {
    open();
    PlayingPages& playing = browser->playingPages();
    playing.update({shortcuts[0].id});
    executor.advance(seconds(1.9));
    EXPECT_EQ(playing.ids().size(), 1u);
    executor.advance(seconds(0.1));
    EXPECT_TRUE(playing.ids().empty());
    panel->takePage(shortcuts[1], web(shortcuts, 1), true);
    playing.update({shortcuts[0].id});
    executor.advance(seconds(2));
    EXPECT_TRUE(playing.ids().empty());
}

TEST_F(PanelTest, ThePageMenuShowsPendingEditsAndActsOnThePanel) {
    open();
    EXPECT_TRUE(panel->menuRows(ID<Shortcut>::make()).empty());
    showLoaded(0);
    const ID<Shortcut> id = shortcuts[0].id;
    std::vector<ID<Shortcut>> edited;
    std::vector<ID<Shortcut>> moved;
    panel->onEditShortcut = [&](ID<Shortcut> shortcut) { edited.push_back(shortcut); };
    panel->onMoveToWindow = [&](ID<Shortcut> shortcut) { moved.push_back(shortcut); };

    choose(panel->menuRows(id), {"Shortcut Settings", "Browser Agent", "Firefox"});
    std::vector<ShortcutMenu::Row> rows = panel->menuRows(id);
    EXPECT_EQ(find(rows, {"Shortcut Settings", "Browser Agent", "Firefox"})->isOn, true);
    EXPECT_EQ(find(rows, {"Open in a Panel"})->isOn, true);
    EXPECT_FALSE(find(rows, {"Shortcut Settings", "Always on Top"}));
    choose(rows, {"Shortcut Settings", "Size", "Tablet  820 \u00d7 900"});
    EXPECT_EQ(panel->currentSize(id), ContentSize(820, 900));
    EXPECT_EQ(find(panel->menuRows(id), {"Shortcut Settings", "Size", "Tablet  820 \u00d7 900"})->isOn, true);
    choose(rows, {"Edit Shortcut\u2026"});
    EXPECT_EQ(edited, std::vector<ID<Shortcut>>{id});
    EXPECT_EQ(libraryWrites, 0);

    choose(rows, {"Open in a Window"});
    EXPECT_EQ(moved, std::vector<ID<Shortcut>>{id});
    panel->close();
    EXPECT_EQ(libraryWrites, 1);
    const URLTarget written = *stored(0)->target.urlTarget();
    EXPECT_EQ(written.userAgent, BrowserAgent::firefox);
    EXPECT_EQ(written.popoverSize, ContentSize(820, 900));
    EXPECT_EQ(written.openMode, OpenMode::window);
}

TEST_F(PanelTest, PagesFollowTheDefaultsAndReloadTheirOwnAddressWhenTheirDataIsCleared) {
    const ID<Session> work = ID<Session>::make();
    open([&](std::vector<Shortcut>& list) { web(list, 1).sessionID = work; });
    std::shared_ptr<BrowserPage> page = showLoaded(0);
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/p1b"))); }));
    std::shared_ptr<BrowserPage> other = panel->takePage(shortcuts[1], web(shortcuts, 1), true);

    BrowsingDefaults dark = BrowsingDefaults::standard();
    dark.pageAppearance = PageAppearance::dark;
    panel->defaults = [dark] { return dark; };
    panel->browsingDefaultsChanged();
    executor.runPending();
    EXPECT_EQ(page->applied()->pageAppearance, PageAppearance::dark);
    EXPECT_EQ(other->applied()->pageAppearance, PageAppearance::dark);

    // The default account's data: its page loads the shortcut's own address.
    ASSERT_TRUE(loadFinishes(*page, [&] { panel->reloadPages(std::nullopt); }));
    EXPECT_EQ(page->url(), URL::parse(server.url("/p1")));
    EXPECT_EQ(requestsFor("/p1"), 2u);
    EXPECT_FALSE(other->hasContent());
}
