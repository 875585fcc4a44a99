// The library store: what an edit of the shown bar costs the main thread,
// what reading every bar costs, and how many writes a steady stream of edits
// makes. The fake clock stands in for the main loop, so no timer fires on
// another thread; only the file stores' workers write.
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace vellquin;
namespace fs = std::filesystem;

namespace {
using bench::Folder;
using bench::writeFile;

// Web pages in groups of 20, all with one account.
Library libraryOf(std::int64_t count, ID<Session> account) {
    Library library;
    std::vector<Shortcut> members;
    for (std::int64_t i = 0; i < count; ++i) {
        char address[64];
        std::snprintf(address, sizeof address, "https://site-%lld.example/path", static_cast<long long>(i));
        URLTarget web{.url = *URL::parse(address), .sessionID = account};
        members.emplace_back(ID<Shortcut>::make(), "Page " + std::to_string(i), Target::url(web));
        if (members.size() == 20) {
            library.shortcuts.emplace_back(ID<Shortcut>::make(), "Group", Target::group(GroupTarget(std::move(members))));
            members.clear();
        }
    }
    for (Shortcut& shortcut : members) library.shortcuts.push_back(std::move(shortcut));
    return library;
}

// A support folder of `bars` bars of `shortcuts` shortcuts each.
SupportDirectory makeFolder(const Folder& folder, int bars, std::int64_t shortcuts, bool withAccounts) {
    Session account(ID<Session>::make(), "Work", 0);
    std::vector<Bar> list;
    for (int i = 0; i < bars; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "library-%08x.json", i);
        Bar bar(ID<Bar>::make(), "Bar " + std::to_string(i), i == 0 ? "library.json" : name);
        writeFile(folder.path / bar.file, JSONStore<Library>::encode(libraryOf(shortcuts, account.id)));
        list.push_back(std::move(bar));
    }
    writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex(list, list.front().id)));
    if (withAccounts) writeFile(folder.path / "sessions.json", JSONStore<SessionIndex>::encode(SessionIndex({account})));
    return SupportDirectory(folder.path, false);
}

ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

// One edit of the shown bar: copy, edit, compare, hand to the file store.
static void BM_MutateShownBar(benchmark::State& state) {
    Folder folder;
    ManualExecutor executor;
    auto store = LibraryStore::standard(makeFolder(folder, 1, state.range(0), true), executor);
    std::int64_t n = 0;
    for (auto _ : state) {
        store->mutate([&](Library& library) { library.shortcuts.front().name = "Renamed " + std::to_string(++n); });
        // Drops the save checks each edit called off.
        executor.runPending();
    }
    state.SetLabel(std::to_string(state.range(0)) + " shortcuts");
}
BENCHMARK(BM_MutateShownBar)->Arg(100)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Starting with 30 bars of 2,000 shortcuts and no accounts file: every
// bar's file is read for the accounts it names, the shown one loaded.
static void BM_StartWithThirtyBarsGatheringAccounts(benchmark::State& state) {
    Folder folder;
    SupportDirectory directory = makeFolder(folder, 30, 2000, false);
    ManualExecutor executor;
    for (auto _ : state) {
        auto store = LibraryStore::standard(directory, executor);
        benchmark::DoNotOptimize(store->sessions().size());
        state.PauseTiming();
        fs::remove(folder.path / "sessions.json");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartWithThirtyBarsGatheringAccounts)->Unit(benchmark::kMillisecond);

// Reading every other bar, as usage(of:) does on each call.
static void BM_UsageAcrossThirtyBars(benchmark::State& state) {
    Folder folder;
    ManualExecutor executor;
    auto store = LibraryStore::standard(makeFolder(folder, 30, 2000, true), executor);
    ID<Session> account = store->sessions().front().id;
    for (auto _ : state) benchmark::DoNotOptimize(store->usage(account));
}
BENCHMARK(BM_UsageAcrossThirtyBars)->Unit(benchmark::kMillisecond);

// Ten edits a second for ten seconds of the fake clock, 2,000 shortcuts: one
// write per delay (about 25), not one per edit (100).
static void BM_WritesUnderTenEditsASecond(benchmark::State& state) {
    Folder folder;
    ManualExecutor executor;
    auto store = LibraryStore::standard(makeFolder(folder, 1, 2000, true), executor);
    const fs::path file = folder.path / "library.json";
    int writes = 0;
    int edits = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            store->mutate([&](Library& library) { library.shortcuts.front().name = "Edit " + std::to_string(++n); });
            ++edits;
            ino_t before = inodeOf(file);
            executor.advance(seconds(0.1));
            store->waitForWrites();
            // Each atomic write renames a new file into place.
            if (inodeOf(file) != before) ++writes;
        }
    }
    state.counters["edits"] = edits;
    state.counters["writes"] = writes;
    state.counters["writes/edit"] = static_cast<double>(writes) / edits;
}
BENCHMARK(BM_WritesUnderTenEditsASecond)->Iterations(1)->Unit(benchmark::kMillisecond);
