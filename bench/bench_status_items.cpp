// Reconciling the showing bar's tray items after a reorder of 30 shortcuts:
// every item leaves the tray and the set registers again last to first
// (a bus name released and one owned per item), each item drawn with its
// shortcut. Needs a session bus:
//   dbus-run-session -- build-bench/bench/bench_status_items
#include "BenchFolder.hpp"

#include "Features/Icons/IconRenderer.hpp"
#include "Features/MenuBar/MenuBarController.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace vellquin;

namespace {

void BM_ReconcileReorderOf30(benchmark::State& state) {
    bench::Folder folder;
    std::filesystem::create_directory(folder.path / "Vellquin");
    ManualExecutor executor;
    auto store = LibraryStore::standard(SupportDirectory(folder.path / "Vellquin", false), executor);
    std::vector<Shortcut> shortcuts;
    for (int i = 0; i < 30; ++i) {
        URLTarget page{.url = *URL::parse("https://site" + std::to_string(i) + ".example/")};
        shortcuts.emplace_back(ID<Shortcut>::make(), "Site " + std::to_string(i), Target::url(page));
    }
    store->mutate([&](Library& library) { library.shortcuts = shortcuts; });
    StatusNotifierWatcherClient watcher;
    RemoteIconStore remote(SupportDirectory(folder.path / "Vellquin", false), executor);
    IconRenderer icons(IconRenderer::Remote{
        .generation = [&remote] { return remote.generation(); },
        .favicon = [&remote](const URL& page) { return remote.favicon(page, RemoteIconStore::Fetching::never); },
        .image = [&remote](const URL& address) { return remote.image(address, RemoteIconStore::Fetching::never); },
        .failed = [](const URL&) { return false; },
    });
    MenuBarController controller(*store, watcher, icons, remote, executor);
    controller.reconcile();
    if (controller.order().size() != 30 || !controller.item(shortcuts.front().id)->isInstalled()) {
        state.SkipWithError("no session bus: run under dbus-run-session");
        return;
    }
    for (auto _ : state) {
        // The last shortcut moves to the front.
        store->mutate([](Library& library) {
            std::rotate(library.shortcuts.rbegin(), library.shortcuts.rbegin() + 1, library.shortcuts.rend());
        });
        controller.reconcile();
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_ReconcileReorderOf30)->Unit(benchmark::kMillisecond);

} // namespace
