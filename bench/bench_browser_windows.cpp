// A browser window opened for a page the panel keeps (made, loaded and
// shown once, then let go, as a cached page in a closed panel is): from
// show() to the window's first frame, the page drawn twice (two animation
// frames) in it. Each window is closed between runs (not measured), so
// every run makes a window, its header bar and page view, and hands it the
// live page. Beside it, as anchors, the same page in a page view (chrome
// and web view) in a plain window (argument 2), and its web view alone in
// a plain window (argument 0).
//
// A popup window from a window's page: from the person's click (XTest, the
// window at the display's top left with no window manager) to the popup's
// window mapped, for a link whose target is a new window (argument 1)
// beside a script's window.open without features as the anchor
// (argument 0). The popup closes between runs (not measured).
// Needs a display, a session bus and xdotool:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_browser_windows
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchFolder.hpp"
#include "BenchLoop.hpp"
#include "BrowserBench.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vellquin;

namespace {

void BM_WindowForACachedPageToFirstFrame(benchmark::State& state) {
    if (!bench::startGtk()) {
        state.SkipWithError("no display");
        return;
    }
    bench::Folder folder;
    ManualExecutor executor;
    bench::PageServer server;
    server.answer("/page", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Cached</title></head>"
                           "<body><h1>A cached page</h1><p>Some text and a list.</p><ul><li>one</li><li>two</li>"
                           "</ul></body></html>");
    SupportDirectory support(folder.path / "support", false);
    std::filesystem::create_directories(support.path());
    std::unique_ptr<LibraryStore> store = LibraryStore::standard(support, executor);
    auto browser = BrowserModule::make(executor, support, folder.path / "cache");

    URLTarget target;
    target.url = *URL::parse(server.url("/page"));
    target.windowSize = ContentSize{800, 600};
    Shortcut shortcut(ID<Shortcut>::make(), "Cached", Target::url(target));
    store->mutate([&](Library& library) { library.add(shortcut); });

    // The panel's cached page: loaded once in a view that is then let go.
    auto page = browser->makePage(shortcut.id, target, BrowsingDefaults::standard(), PlainAppearance::light);
    {
        Gtk::Window panel;
        BrowserPageViewController view(executor);
        panel.set_child(view);
        panel.present();
        view.setPage(page);
        page->loadIfNeeded();
        if (!bench::waitForFirstFrames(*page)) {
            state.SkipWithError("the page never drew");
            return;
        }
        view.setPage(nullptr);
        panel.unset_child();
    }

    const bool inWindow = state.range(0) == 1;
    const bool withChrome = state.range(0) == 2;
    BrowserWindowController windows(*store, nullptr, browser->safariVersion(), executor);
    windows.pageProvider = [&](const Shortcut&, const URLTarget&) { return page; };
    for (auto _ : state) {
        std::unique_ptr<Gtk::Window> plain;
        std::unique_ptr<BrowserPageViewController> view;
        if (inWindow) {
            windows.show(shortcut, target);
        } else {
            plain = std::make_unique<Gtk::Window>();
            plain->set_default_size(800, 600);
            if (withChrome) {
                view = std::make_unique<BrowserPageViewController>(executor);
                plain->set_child(*view);
                view->setPage(page);
            } else {
                plain->set_child(page->webView().widget());
            }
            plain->present();
        }
        if (!bench::waitForFirstFrames(*page)) state.SkipWithError("the page never drew in the window");
        state.PauseTiming();
        if (inWindow) {
            windows.close(shortcut.id);
            bench::spinUntil(
                [&] {
                    executor.runPending();
                    return !windows.isOpen(shortcut.id);
                },
                std::chrono::seconds(5));
        } else {
            if (view) view->setPage(nullptr);
            plain->unset_child();
            plain->destroy();
        }
        state.ResumeTiming();
    }
    page->tearDown();
}

void BM_PopupWindowFromAClick(benchmark::State& state) {
    if (!bench::startGtk()) {
        state.SkipWithError("no display");
        return;
    }
    bench::Folder folder;
    ManualExecutor executor;
    bench::PageServer server;
    // The left half a link to a new window, the right half a button that
    // opens one by script.
    server.answer("/page", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Opener</title></head>"
                           "<body style=\"margin:0\"><a href=\"/popup\" target=\"_blank\" style=\"position:fixed;"
                           "left:0;top:0;width:50vw;height:100vh\">link</a><button onclick=\"window.open('/popup')\" "
                           "style=\"position:fixed;left:50vw;top:0;width:50vw;height:100vh\">open</button></body></html>");
    server.answer("/popup", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Popup</title></head>"
                            "<body><p>A popup.</p></body></html>");
    SupportDirectory support(folder.path / "support", false);
    std::filesystem::create_directories(support.path());
    std::unique_ptr<LibraryStore> store = LibraryStore::standard(support, executor);
    auto browser = BrowserModule::make(executor, support, folder.path / "cache");

    URLTarget target;
    target.url = *URL::parse(server.url("/page"));
    target.windowSize = ContentSize{800, 600};
    target.newWindowLinks = NewWindowLinks::newWindow;
    Shortcut shortcut(ID<Shortcut>::make(), "Opener", Target::url(target));
    store->mutate([&](Library& library) { library.add(shortcut); });
    auto page = browser->makePage(shortcut.id, target, BrowsingDefaults::standard(), PlainAppearance::light);

    // Placed nowhere: the window stays where the display maps it.
    BrowserWindowController windows(*store, nullptr, browser->safariVersion(), executor,
                                    BrowserWindowController::Placement{});
    windows.pageProvider = [&](const Shortcut&, const URLTarget&) { return page; };
    windows.show(shortcut, target);
    if (!bench::waitForFirstFrames(*page)) {
        state.SkipWithError("the page never drew");
        return;
    }
    Gtk::Widget& view = page->webView().widget();
    double x = 0;
    double y = 0;
    const bool byLink = state.range(0) == 1;
    if (!view.translate_coordinates(*windows.window(shortcut.id), view.get_width() * (byLink ? 0.25 : 0.75),
                                    view.get_height() / 2.0, x, y)) {
        state.SkipWithError("the page is not in its window");
        return;
    }
    const std::string move = "xdotool mousemove " + std::to_string(static_cast<int>(x)) + " " +
                             std::to_string(static_cast<int>(y));
    if (std::system(move.c_str()) != 0) {
        state.SkipWithError("no xdotool");
        return;
    }
    auto popupMapped = [&] {
        executor.runPending();
        std::vector<Gtk::Window*> popups = windows.popupWindows();
        return !popups.empty() && popups.front()->get_mapped();
    };
    for (auto _ : state) {
        if (std::system("xdotool click 1") != 0 || !bench::spinUntil(popupMapped, std::chrono::seconds(10))) {
            state.SkipWithError("no popup window came");
            break;
        }
        state.PauseTiming();
        page->closePopup();
        bench::spinUntil(
            [&] {
                executor.runPending();
                return windows.popupWindows().empty();
            },
            std::chrono::seconds(5));
        // Past the rule of one new page for each press.
        executor.advance(std::chrono::seconds(2));
        state.ResumeTiming();
    }
    windows.close(shortcut.id);
    bench::spinUntil(
        [&] {
            executor.runPending();
            return !windows.isOpen(shortcut.id);
        },
        std::chrono::seconds(5));
    page->tearDown();
}

} // namespace

BENCHMARK(BM_PopupWindowFromAClick)
    ->ArgName("link")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

BENCHMARK(BM_WindowForACachedPageToFirstFrame)
    ->ArgName("window")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
