// The app's menu over one bar of 20,000 links, each to a site of its own on
// a loopback address where nothing listens (127.0.x.y), as the shortcut key
// opens it: every row asks the icon store for its site's icon. Timed: the
// menu made (the main loop's turn that shows it). Then the loop runs until
// the store has no fetch under way, up to 30 s, and the counters say what
// the build left queued, the longest pause of the loop (a 5 ms timer's
// longest gap) and how long the fetches took to end. The anchor, in the
// same run: the same bar with every link on one such site.
//
// Needs no display: the icons are drawn into images.
#include "Core/ShortcutMenu.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Features/MenuBar/AppMenu.hpp"
#include "Features/MenuBar/MenuImages.hpp"
#include "Storage/JSONStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace vellquin;

namespace {

constexpr int links = 20000;

Library libraryOf(int sites) {
    Library library;
    for (int i = 0; i < links; ++i) {
        const int site = i % sites;
        char address[64];
        std::snprintf(address, sizeof address, "http://127.0.%d.%d:9/", 1 + site / 250, 1 + site % 250);
        library.shortcuts.emplace_back(ID<Shortcut>::make(), "Site " + std::to_string(i),
                                       Target::url(URLTarget{.url = *URL::parse(address)}));
    }
    return library;
}

// The longest gap between two ticks of a 5 ms timer while the loop runs
// until the condition holds or the time is up.
struct Pauses {
    std::chrono::steady_clock::duration longest{};
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

void BM_MenuOfManySites(benchmark::State& state) {
    const int sites = int(state.range(0));
    bench::Folder folder;
    ManualExecutor executor;
    {
        Bar bar(ID<Bar>::make(), "Sites", "library.json");
        bench::writeFile(folder.path / bar.file, JSONStore<Library>::encode(libraryOf(sites)));
        bench::writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex({bar}, bar.id)));
    }
    std::unique_ptr<LibraryStore> store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
    double queued = 0;
    double longestPause = 0;
    double settled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh store: nothing known, nothing failed.
        RemoteIconStore remote(SupportDirectory(folder.path, false), executor);
        IconRenderer icons(remote);
        MenuImages images(icons, [&remote] { return remote.generation(); });
        std::shared_ptr<AppMenu> menu = AppMenu::make(*store, images.picture(), {});
        state.ResumeTiming();
        std::vector<MenuRow> rows = ShortcutMenu::filled(menu->build());
        benchmark::DoNotOptimize(rows);
        state.PauseTiming();
        queued = double(remote.fetchesUnderWay());
        Pauses pauses;
        const guint timer = g_timeout_add(
            5,
            [](gpointer data) -> gboolean {
                auto* seen = static_cast<Pauses*>(data);
                const auto now = std::chrono::steady_clock::now();
                seen->longest = std::max(seen->longest, now - seen->last);
                seen->last = now;
                return G_SOURCE_CONTINUE;
            },
            &pauses);
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::seconds(30);
        while (remote.fetchesUnderWay() > 0 && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
        }
        settled = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_source_remove(timer);
        longestPause = std::chrono::duration<double, std::milli>(pauses.longest).count();
        if (remote.fetchesUnderWay() > 0) {
            state.SkipWithError("the fetches did not end within 30 s");
            break;
        }
        rows.clear();
        state.ResumeTiming();
    }
    state.counters["queued after the build"] = queued;
    state.counters["longest pause ms"] = longestPause;
    state.counters["fetches ended s"] = settled;
}
// One site is the anchor.
BENCHMARK(BM_MenuOfManySites)->Arg(1)->Arg(links)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
