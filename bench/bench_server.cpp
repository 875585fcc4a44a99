// vellquin-mcp end to end: process start to the initialize answer beside
// `cat` echoing the same line (the anchor: the least a program started for
// a pipe can cost), each with its peak resident memory; a forwarded call's
// round trip through a stand-in app socket, and a 10 MB reply passed through.
#include "support/FakeAppSocket.hpp"
#include "support/McpProcess.hpp"

#include "Percentiles.hpp"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using vellquin::testing::FakeAppSocket;
using vellquin::testing::McpProcess;

namespace {

const std::string initializeLine =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
    "\n";
const std::string callLine = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_bars","arguments":{}}})"
                             "\n";

// A private runtime folder with the socket's folder in it, removed at exit.
struct Runtime {
    std::string folder;
    Runtime() {
        char pattern[] = "/tmp/vellquin-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directory(folder + "/vellquin");
        signal(SIGPIPE, SIG_IGN);
    }
    ~Runtime() { std::filesystem::remove_all(folder); }
    std::string socket() const { return folder + "/vellquin/vellquin.sock"; }
    std::vector<std::string> environment() const { return {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + folder}; }
};

Runtime& runtime() {
    static Runtime value;
    return value;
}

std::string replyOf(std::size_t textBytes) {
    return R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":")" + std::string(textBytes, 'x') +
           R"(","type":"text"}],"isError":false}})"
           "\n";
}

// The process's peak resident memory so far, in KiB.
double peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6));
    }
    return 0;
}

// One start to its answer: milliseconds, and the peak resident memory.
std::pair<double, double> startToAnswer(const std::string& program) {
    const auto start = std::chrono::steady_clock::now();
    McpProcess process(program, runtime().environment());
    process.write(initializeLine);
    std::string answer = process.readLine();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(answer);
    const double peak = peakResidentKiB(process.pid());
    process.finish();
    return {ms, peak};
}

// vellquin-mcp and `cat` in turn, so a busy machine slows both alike; the
// medians, their ratio and each program's peak memory are the counters.
void BM_StartToInitializeAnswer(benchmark::State& state) {
    std::vector<double> server, cat;
    double serverPeak = 0, catPeak = 0;
    for (auto _ : state) {
        const auto [ms, peak] = startToAnswer(VELLQUIN_MCP_PATH);
        const auto [catMs, catPeakNow] = startToAnswer("/bin/cat");
        server.push_back(ms);
        cat.push_back(catMs);
        serverPeak = std::max(serverPeak, peak);
        catPeak = std::max(catPeak, catPeakNow);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    };
    state.counters["server_ms"] = median(server);
    state.counters["cat_pipe_ms"] = median(cat);
    state.counters["ratio"] = median(cat) > 0 ? median(server) / median(cat) : 0;
    state.counters["server_peak_KiB"] = serverPeak;
    state.counters["cat_peak_KiB"] = catPeak;
}
BENCHMARK(BM_StartToInitializeAnswer)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ForwardedCallRoundTrip(benchmark::State& state) {
    const std::string reply = replyOf(2000);
    FakeAppSocket app(runtime().socket(), [&reply](const std::string&) { return reply; });
    McpProcess process(VELLQUIN_MCP_PATH, runtime().environment());
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        process.write(callLine);
        std::string answer = process.readLine();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(answer);
    }
    vellquin::bench::reportPercentiles(state, std::move(micros));
}
BENCHMARK(BM_ForwardedCallRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_TenMegabyteReply(benchmark::State& state) {
    const std::string reply = replyOf(10 * 1024 * 1024);
    FakeAppSocket app(runtime().socket(), [&reply](const std::string&) { return reply; });
    McpProcess process(VELLQUIN_MCP_PATH, runtime().environment());
    for (auto _ : state) {
        process.write(callLine);
        std::string answer = process.readLine();
        if (answer.size() != reply.size()) state.SkipWithError("the reply was not passed through whole");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_TenMegabyteReply)->Unit(benchmark::kMillisecond);

} // namespace
