// Reading and writing a document the size of a large library file.
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/UUID.hpp"

#include <benchmark/benchmark.h>

using namespace vellquin;

namespace {
// Makes a library of count shortcuts. The ids are random, but their text has a fixed length, so
// the document's size is the same from run to run.
Json largeDocument(int count) {
    Json shortcuts = Json::array();
    for (int i = 0; i < count; ++i) {
        // A braced list made up only of pairs that start with a string becomes a JSON object, so
        // this adds one object, with another nested under target.
        shortcuts.push_back({{"id", UUID::random().text()},
                             {"name", "Shortcut " + std::to_string(i)},
                             {"isInMenuBar", i % 2 == 0},
                             {"target", {{"kind", "url"}, {"url", "https://example.com/page/" + std::to_string(i)}}}});
    }
    return {{"schemaVersion", 1}, {"shortcuts", shortcuts}};
}
} // namespace

static void BM_ParseLibrary(benchmark::State& state) {
    // Serialised before the loop, so only parsing is timed.
    std::string bytes = JSONWriter::pretty(largeDocument(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(JSONReader::parse(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseLibrary)->Arg(10000);

static void BM_WritePretty(benchmark::State& state) {
    Json doc = largeDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(JSONWriter::pretty(doc));
}
BENCHMARK(BM_WritePretty)->Arg(10000);
