// A browser window opened for a page the panel keeps (made, loaded and
// shown once, then let go, as a cached page in a closed panel is): from
// show() to the window's first frame, the page drawn twice (two animation
// frames) in it. Each window is closed between runs (not measured), so
// every run makes a window, its header bar and page view, and hands it the
// live page. Beside it, as anchors, the same page in a page view (chrome
// and web view) in a plain window (argument 2), and its web view alone in
// a plain window (argument 0).
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_browser_windows
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/ManualExecutor.hpp"

#include "BenchFolder.hpp"
#include "BenchLoop.hpp"
#include "BrowserBench.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include <memory>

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
        BrowserPageViewController view;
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
                view = std::make_unique<BrowserPageViewController>();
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

} // namespace

BENCHMARK(BM_WindowForACachedPageToFirstFrame)
    ->ArgName("window")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
