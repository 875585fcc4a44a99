// A benchmark that always gives up, as one that got a wrong answer does: its
// program must fail (BenchMain.hpp), or bench/run would print a figure for a
// wrong answer and pass.

#include <benchmark/benchmark.h>

namespace {

void BM_GivesUp(benchmark::State& state) {
    for (auto _ : state) {
        state.SkipWithError("the answer was not the one meant");
        break;
    }
}
BENCHMARK(BM_GivesUp);

} // namespace
