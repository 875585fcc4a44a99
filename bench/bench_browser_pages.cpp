// The browser's pages against a loopback page:
//   - making a page (its own settings, content manager, page script and
//     observation, in the default account's session), showing it in a
//     window and loading it, to its first frame: the load has finished and
//     the page has drawn twice (two animation frames), as the person sees it;
//   - the memory of this process and of the engine's processes it started
//     (web content, network, and their sandbox helpers), with 1, 8 and 16
//     pages loaded, each in a window of its own: resident (own_MB,
//     engine_MB, total_MB) and proportional (pss_MB), and per page beyond
//     what the program held before (the engine's processes that a page
//     before started included).
// Memory is measured here, never asserted in a test. Counters are in MB.
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_browser_pages
#include "Features/Browser/BrowserModule.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchLoop.hpp"
#include "BrowserBench.hpp"
#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::bench;

namespace {

struct Shown {
    std::shared_ptr<BrowserPage> page;
    std::unique_ptr<Gtk::Window> window;
};

Shown showPage(BrowserModule& browser, const std::string& address) {
    URLTarget target;
    target.url = *URL::parse(address);
    Shown shown;
    shown.page = browser.makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    shown.window = std::make_unique<Gtk::Window>();
    shown.window->set_default_size(480, 360);
    shown.window->set_child(shown.page->webView().widget());
    shown.window->present();
    shown.page->loadIfNeeded();
    return shown;
}

void closePage(Shown& shown) {
    shown.page->tearDown();
    shown.window->destroy();
    shown.window.reset();
    shown.page.reset();
}

void BM_PageToFirstFrame(benchmark::State& state) {
    bench::startGtk();
    bench::Folder folder;
    ManualExecutor executor;
    PageServer server;
    server.answer("/page", pageAnswer(1));
    auto browser = BrowserModule::make(executor, SupportDirectory(folder.path / "support", false), folder.path / "cache");
    // The engine's processes start with the first page; that start is its own figure.
    Shown warm = showPage(*browser, server.url("/page"));
    if (!waitForFirstFrames(*warm.page)) state.SkipWithError("the first page never drew");
    closePage(warm);
    for (auto _ : state) {
        Shown shown = showPage(*browser, server.url("/page"));
        if (!waitForFirstFrames(*shown.page)) state.SkipWithError("a page never drew");
        state.PauseTiming();
        closePage(shown);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ResidentMemoryWithPages(benchmark::State& state) {
    bench::startGtk();
    bench::Folder folder;
    ManualExecutor executor;
    PageServer server;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) server.answer("/page" + std::to_string(i), pageAnswer(i));
    auto browser = BrowserModule::make(executor, SupportDirectory(folder.path / "support", false), folder.path / "cache");
    Memory before = memoryOfTree();
    for (auto _ : state) {
        std::vector<Shown> pages;
        for (int i = 0; i < count; ++i) pages.push_back(showPage(*browser, server.url("/page" + std::to_string(i))));
        for (Shown& shown : pages) {
            if (!waitForFirstFrames(*shown.page)) state.SkipWithError("a page never drew");
        }
        // Let the engine settle after the loads.
        bench::spinUntil([] { return false; }, std::chrono::milliseconds(1500));
        Memory with = memoryOfTree();
        state.counters["own_MB"] = with.own;
        state.counters["engine_MB"] = with.engine;
        state.counters["total_MB"] = with.own + with.engine;
        state.counters["ownBefore_MB"] = before.own;
        state.counters["perPage_MB"] = (with.own + with.engine - before.own - before.engine) / count;
        state.counters["pss_MB"] = with.proportional;
        state.counters["pssPerPage_MB"] = (with.proportional - before.proportional) / count;
        for (Shown& shown : pages) closePage(shown);
    }
}
BENCHMARK(BM_ResidentMemoryWithPages)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
