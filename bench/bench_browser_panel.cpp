// The panel browser against loopback pages, on a library store in a fresh
// support folder and a fake clock:
//   - reopening a cached page: the panel closed, then shown again for the
//     same shortcut, to its first frames (two animation frames drawn);
//   - the library walk after a library change with 8 cached, loaded pages
//     (the edit is elsewhere, so each page only takes its options again);
//   - the memory of this process and of the engine's processes with 8 and
//     16 loaded pages in the cache (windows hold the pages past 8), as
//     bench_browser_pages counts it. Run it alone (--benchmark_filter) for
//     figures without the engine's processes of the cases before.
// Measured here, never asserted in a test. Counters are in MB.
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_browser_panel
#include "Features/Browser/BrowserModule.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchFolder.hpp"
#include "BenchLoop.hpp"
#include "BrowserBench.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::bench;

namespace {

// A store whose showing bar holds `count` web shortcuts on the server's
// pages, and the module with its panel over it.
struct PanelBench {
    Folder folder;
    ManualExecutor executor;
    PageServer server;
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<BrowserModule> browser;
    BrowserPopoverController* panel = nullptr;
    std::vector<Shortcut> shortcuts;

    explicit PanelBench(int count) {
        startGtk();
        SupportDirectory support(folder.path / "support", false);
        store = LibraryStore::standard(support, executor);
        for (int i = 0; i < count; ++i) {
            const std::string path = "/page" + std::to_string(i);
            server.answer(path, pageAnswer(i));
            URLTarget web{.url = *URL::parse(server.url(path))};
            shortcuts.emplace_back(ID<Shortcut>::make(), "Page " + std::to_string(i), Target::url(web));
        }
        // One more, not a page, for edits elsewhere.
        shortcuts.emplace_back(ID<Shortcut>::make(), "Other", Target::app(AppTarget("org.example.Other")));
        store->mutate([&](Library& library) {
            for (const Shortcut& shortcut : shortcuts) library.add(shortcut);
        });
        browser = BrowserModule::make(executor, support, folder.path / "cache");
        panel = &browser->makePanel(*store);
        panel->start();
    }
    ~PanelBench() {
        panel->close();
        for (const Shortcut& shortcut : shortcuts) panel->dropPage(shortcut.id);
    }
    // Every page cached and loaded, none shown; the windows' set holds them.
    bool cacheAllLoaded() {
        std::unordered_set<ID<Shortcut>> all;
        for (const Shortcut& shortcut : shortcuts) {
            if (shortcut.target.urlTarget()) all.insert(shortcut.id);
        }
        panel->setPinned(all);
        for (const Shortcut& shortcut : shortcuts) {
            if (const URLTarget* web = shortcut.target.urlTarget()) panel->takePage(shortcut, *web, true)->loadIfNeeded();
        }
        return spinUntil(
            [&] {
                for (const ID<Shortcut>& id : all) {
                    auto page = panel->cachedPage(id);
                    if (!page || !page->hasContent() || page->isLoading()) return false;
                }
                return true;
            },
            std::chrono::seconds(60));
    }
};

void BM_PanelReopenToFirstFrame(benchmark::State& state) {
    PanelBench bench(1);
    bench.panel->show(bench.shortcuts[0], {200, 10});
    if (!waitForFirstFrames(*bench.panel->cachedPage(bench.shortcuts[0].id))) state.SkipWithError("never drew");
    for (auto _ : state) {
        state.PauseTiming();
        bench.panel->close();
        // Past the guard against a click that closed the panel.
        bench.executor.advance(seconds(1));
        spinUntil([] { return false; }, std::chrono::milliseconds(50));
        state.ResumeTiming();
        bench.panel->show(bench.shortcuts[0], {200, 10});
        if (!waitForFirstFrames(*bench.panel->cachedPage(bench.shortcuts[0].id))) state.SkipWithError("never drew");
    }
}
BENCHMARK(BM_PanelReopenToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_PanelLibraryWalkWith8Pages(benchmark::State& state) {
    PanelBench bench(8);
    if (!bench.cacheAllLoaded()) state.SkipWithError("a page never loaded");
    // The window side is not measured here.
    bench.panel->setPinned({});
    const ID<Shortcut> other = bench.shortcuts.back().id;
    bool shows = true;
    for (auto _ : state) {
        shows = !shows;
        bench.store->mutate([&](Library& library) { library.apply(ShortcutChange::showInMenuBar(shows), other); });
        bench.executor.runPending();
    }
    state.counters["pages"] = static_cast<double>(bench.panel->cachedCount());
}
BENCHMARK(BM_PanelLibraryWalkWith8Pages)->Unit(benchmark::kMicrosecond);

void BM_PanelResidentMemory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    PanelBench bench(count);
    for (auto _ : state) {
        if (!bench.cacheAllLoaded()) state.SkipWithError("a page never loaded");
        // Let the engine settle after the loads.
        spinUntil([] { return false; }, std::chrono::milliseconds(1500));
        Memory with = memoryOfTree();
        state.counters["own_MB"] = with.own;
        state.counters["engine_MB"] = with.engine;
        state.counters["total_MB"] = with.own + with.engine;
        state.counters["pss_MB"] = with.proportional;
    }
    state.counters["pages"] = static_cast<double>(bench.panel->cachedCount());
}
BENCHMARK(BM_PanelResidentMemory)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
