// A large bar's library: reading and writing its file, and the tree edits
// and outline drags the Manager and the store run on it.
#include "Library/Library.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace vellquin;

namespace {

Shortcut page(int n) {
    URLTarget web{.url = *URL::parse("https://example.com/page/" + std::to_string(n))};
    if (n % 3 == 0) web.openMode = OpenMode::window;
    if (n % 7 == 0) web.pageZoom = 1.25;
    return Shortcut(ID<Shortcut>::make(), "Page " + std::to_string(n), Target::url(web));
}

// count shortcuts in top-level groups of up to 20 members, every fifth
// member a group of up to 4 pages.
Library largeLibrary(int count) {
    Library library;
    int made = 0;
    while (made < count) {
        std::vector<Shortcut> members;
        ++made;
        for (int j = 0; j < 20 && made < count; ++j) {
            ++made;
            if (j % 5 != 4) {
                members.push_back(page(made));
                continue;
            }
            std::vector<Shortcut> inner;
            for (int k = 0; k < 4 && made < count; ++k) inner.push_back(page(++made));
            members.emplace_back(ID<Shortcut>::make(), "Folder " + std::to_string(made),
                                 Target::group(GroupTarget(std::move(inner))));
        }
        library.shortcuts.emplace_back(ID<Shortcut>::make(), "Group " + std::to_string(made),
                                       Target::group(GroupTarget(std::move(members))));
    }
    return library;
}

std::unordered_set<ID<Shortcut>> allGroups(const Library& library) {
    std::unordered_set<ID<Shortcut>> ids;
    for (const Shortcut& group : library.groups()) ids.insert(group.id);
    return ids;
}

} // namespace

static void BM_DecodeLibrary(benchmark::State& state) {
    std::string bytes = JSONWriter::pretty(largeLibrary(static_cast<int>(state.range(0))).toJSON());
    for (auto _ : state) {
        Json doc = JSONReader::parse(bytes);
        benchmark::DoNotOptimize(JSONReader(doc).as<Library>());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

// What the store does with a library file's bytes: parse, decode, validate
// and repair; next to nlohmann's parse of the same bytes alone.
static void BM_DecodeAndValidateLibrary(benchmark::State& state) {
    std::string bytes = JSONWriter::pretty(largeLibrary(static_cast<int>(state.range(0))).toJSON());
    for (auto _ : state) {
        Json doc = JSONReader::parse(bytes);
        Library library = JSONReader(doc).as<Library>();
        benchmark::DoNotOptimize(library.repair({}));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeAndValidateLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_ParseLibraryBytesAlone(benchmark::State& state) {
    std::string bytes = JSONWriter::pretty(largeLibrary(static_cast<int>(state.range(0))).toJSON());
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseLibraryBytesAlone)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_WriteLibrary(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(JSONWriter::pretty(library.toJSON()));
}
BENCHMARK(BM_WriteLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

// The last shortcut in pre-order: the longest walk a lookup takes.
static void BM_FindLast(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    ID<Shortcut> last = library.allShortcuts().back().id;
    for (auto _ : state) benchmark::DoNotOptimize(library.find(last));
}
BENCHMARK(BM_FindLast)->Arg(5000);

static void BM_AncestorsOfTheDeepest(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    ID<Shortcut> last = library.allShortcuts().back().id;
    for (auto _ : state) benchmark::DoNotOptimize(library.ancestors(last));
}
BENCHMARK(BM_AncestorsOfTheDeepest)->Arg(5000);

static void BM_DuplicateAndRemove(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    ID<Shortcut> last = library.allShortcuts().back().id;
    for (auto _ : state) {
        auto copy = library.duplicate(last);
        library.remove(*copy);
    }
}
BENCHMARK(BM_DuplicateAndRemove)->Arg(5000);

static void BM_AddMemberAndRemove(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    ID<Shortcut> group = library.groups().back().id;
    for (auto _ : state) {
        Shortcut added = page(0);
        library.addMember(added, group, 0);
        library.remove(added.id);
    }
}
BENCHMARK(BM_AddMemberAndRemove)->Arg(5000);

static void BM_ValidateAndRepair(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(library.repair({}));
}
BENCHMARK(BM_ValidateAndRepair)->Arg(5000);

static void BM_OutlineRows(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    auto expanded = allGroups(library);
    for (auto _ : state) benchmark::DoNotOptimize(library.outline(expanded));
}
BENCHMARK(BM_OutlineRows)->Arg(5000);

// Two drags over 5,000 rows, every group expanded: the last row to the
// top, and the first row, a group, to after the last row (into the last
// folder). Working out a drag changes nothing.
static void BM_OutlineMove(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    auto expanded = allGroups(library);
    const auto rows = static_cast<std::int64_t>(library.outline(expanded).size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.outlineMove({rows - 1}, 0, expanded));
        benchmark::DoNotOptimize(library.outlineMove({0}, rows, expanded));
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OutlineMove)->Arg(5000);

// The deepest shortcut moved to the top and back into its folder.
static void BM_MoveThereAndBack(benchmark::State& state) {
    Library library = largeLibrary(static_cast<int>(state.range(0)));
    ID<Shortcut> last = library.allShortcuts().back().id;
    ID<Shortcut> folder = library.parent(last)->id;
    const auto home = static_cast<std::int64_t>(library.members(folder).size()) - 1;
    for (auto _ : state) {
        library.move(last, Library::OutlineDestination(std::nullopt, 0));
        library.move(last, Library::OutlineDestination(folder, home));
    }
}
BENCHMARK(BM_MoveThereAndBack)->Arg(5000);
