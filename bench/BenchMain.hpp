#pragma once

// Runs the benchmarks the command line chose and fails the program when one
// of them gave up. Google Benchmark 1.7.1 reports a benchmark that called
// SkipWithError (a wrong answer, a refusal, a wait past its deadline) and
// still ends with status 0, so bench/run took a wrong answer for a figure.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vellquin::bench {

namespace detail {

// The reporter the flags ask for, noting each run that ended in an error.
class ErrorWatch : public benchmark::BenchmarkReporter {
public:
    ErrorWatch() : shown_(benchmark::CreateDefaultDisplayReporter()) {}
    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) failed.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }

    std::vector<std::string> failed;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

} // namespace detail

// Benchmark's own main, but for the exit status: 1 when a benchmark gave
// up or an argument was not understood.
inline int runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    detail::ErrorWatch watch;
    benchmark::RunSpecifiedBenchmarks(&watch);
    benchmark::Shutdown();
    for (const std::string& line : watch.failed) std::fprintf(stderr, "gave up: %s\n", line.c_str());
    return watch.failed.empty() ? 0 : 1;
}

} // namespace vellquin::bench
