// The Manager's sidebar built again over 50 bars and 50 browsing accounts,
// as it is after every change of the bars, the showing bar or the
// accounts: the rows alone, and the rows measured as the window lays them
// out (their texts shaped). Run under xvfb-run: the rows are GTK widgets.
#include "Features/Manager/ManagerSidebar.hpp"
#include "Library/BarIndex.hpp"
#include "Library/SessionIndex.hpp"
#include "Storage/JSONStore.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchDisplay.hpp"
#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtk/gtk.h>

using namespace vellquin;

namespace {
using bench::Folder;
using bench::writeFile;

struct SidebarFixture {
    Folder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    ManagerRoute route;

    SidebarFixture(int bars, int accounts) {
        std::vector<Bar> index;
        for (int i = 0; i < bars; ++i) {
            char file[40];
            std::snprintf(file, sizeof file, "library-%08x.json", i + 1);
            index.emplace_back(ID<Bar>::make(), "Bar " + std::to_string(i + 1), file);
        }
        std::vector<Session> sessions;
        for (int i = 0; i < accounts; ++i) sessions.emplace_back(ID<Session>::make(), "Account " + std::to_string(i + 1), i);
        writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex(index, index.front().id)));
        writeFile(folder.path / "sessions.json", JSONStore<SessionIndex>::encode(SessionIndex(sessions)));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
        route.setSelection(ManagerSelection::bar(index.front().id));
    }
};

void BM_SidebarRebuilt(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    SidebarFixture fixture(int(state.range(0)), int(state.range(1)));
    ManagerSidebar sidebar(fixture.route, *fixture.store, nullptr, fixture.executor);
    for (auto _ : state) sidebar.rebuild();
}
BENCHMARK(BM_SidebarRebuilt)->Args({50, 50})->Unit(benchmark::kMicrosecond);

void BM_SidebarRebuiltAndMeasured(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    SidebarFixture fixture(int(state.range(0)), int(state.range(1)));
    ManagerSidebar sidebar(fixture.route, *fixture.store, nullptr, fixture.executor);
    for (auto _ : state) {
        sidebar.rebuild();
        int minimum = 0;
        int natural = 0;
        int minimumBaseline = 0;
        int naturalBaseline = 0;
        sidebar.measure(Gtk::Orientation::VERTICAL, 210, minimum, natural, minimumBaseline, naturalBaseline);
        benchmark::DoNotOptimize(natural);
    }
}
BENCHMARK(BM_SidebarRebuiltAndMeasured)->Args({50, 50})->Unit(benchmark::kMicrosecond);

} // namespace
