// Read tools over a large library: 20 bars of 2,000 shortcuts each (groups
// of 10 pages at the top level), searched and listed end to end through
// ReadTools::call; and building the snapshot and context the app makes for
// every tool call.
#include "Tools/Read/ReadTools.hpp"

#include "Percentiles.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vellquin;

namespace {

Shortcut page(int bar, int n) {
    return Shortcut(ID<Shortcut>::make(), "Page " + std::to_string(bar) + "-" + std::to_string(n),
                    Target::url(URLTarget{.url = *URL::parse("https://example.org/" + std::to_string(bar) + "/" +
                                                               std::to_string(n))}));
}

struct Scene {
    std::vector<Bar> bars;
    std::unordered_map<ID<Bar>, Library> libraries;

    // Per bar: 200 groups of 9 pages, each group and its pages making 2,000.
    Scene() {
        for (int b = 0; b < 20; ++b) {
            Bar bar(ID<Bar>::make(), "Bar " + std::to_string(b), "library-" + std::to_string(10000000 + b) + ".json");
            Library library;
            for (int g = 0; g < 200; ++g) {
                std::vector<Shortcut> members;
                for (int m = 0; m < 9; ++m) members.push_back(page(b, g * 9 + m));
                library.shortcuts.emplace_back(ID<Shortcut>::make(), "Group " + std::to_string(g),
                                               Target::group(GroupTarget(std::move(members))));
            }
            libraries.emplace(bar.id, std::move(library));
            bars.push_back(std::move(bar));
        }
    }

    ToolContext context() const {
        return ToolContext(LibrarySnapshot(bars, bars.front().id, libraries, {}), BrowsingDefaults::standard(), {}, {},
                           "0.1.0", [](const std::string&) -> std::optional<Bookmark> { return std::nullopt; });
    }
};

const Scene& scene() {
    static const Scene s;
    return s;
}

} // namespace

// A query that a few shortcuts on each bar match.
static void BM_SearchShortcutsFew(benchmark::State& state) {
    const ToolContext context = scene().context();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadTools::call("search_shortcuts", std::string(R"({"query":"Page 7-1999"})"), context));
    }
}
BENCHMARK(BM_SearchShortcutsFew)->Unit(benchmark::kMillisecond);

// A query every page matches: 36,000 hits, each with its group.
static void BM_SearchShortcutsMany(benchmark::State& state) {
    const ToolContext context = scene().context();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadTools::call("search_shortcuts", std::string(R"({"query":"example.org"})"), context));
    }
}
BENCHMARK(BM_SearchShortcutsMany)->Unit(benchmark::kMillisecond);

// One bar's 2,000 shortcuts, a 502 kB answer: p50 and p99 of single calls.
// Written each time (no cache), taken from the app's cache of answers, and
// beside them the anchor: nlohmann writing the same answer's tree.
void listShortcuts(benchmark::State& state, const ToolContext& context) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadTools::call("list_shortcuts", std::string(R"({"bar":"bar 19"})"), context));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    vellquin::bench::reportPercentiles(state, std::move(micros));
}

static void BM_ListShortcuts(benchmark::State& state) {
    listShortcuts(state, scene().context());
}
BENCHMARK(BM_ListShortcuts)->Unit(benchmark::kMillisecond);

static void BM_ListShortcutsKept(benchmark::State& state) {
    ToolContext context = scene().context();
    context.answers = std::make_shared<AnswerCache>();
    listShortcuts(state, context);
}
BENCHMARK(BM_ListShortcutsKept)->Unit(benchmark::kMillisecond);

static void BM_ListShortcutsAnchor(benchmark::State& state) {
    const Json tree = Json::parse(ReadTools::call("list_shortcuts", std::string(R"({"bar":"bar 19"})"), scene().context()));
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tree.dump(2));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    vellquin::bench::reportPercentiles(state, std::move(micros));
}
BENCHMARK(BM_ListShortcutsAnchor)->Unit(benchmark::kMillisecond);

static void BM_BuildContext(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.context());
}
BENCHMARK(BM_BuildContext)->Unit(benchmark::kMillisecond);
