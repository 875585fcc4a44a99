// vellquin-mcp end to end: process start to the initialize answer beside
// `cat` echoing the same line (the anchor: the least a program started for
// a pipe can cost), each with its peak resident memory; a forwarded call's
// round trip through a stand-in app socket, and a 10 MB reply passed through.
// Each run opens its session first and fails on an answer that is not the
// one it meant to time.
#include "support/FakeAppSocket.hpp"
#include "support/McpProcess.hpp"

#include "McpSession.hpp"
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

using vellquin::bench::initializeLine;
using vellquin::testing::FakeAppSocket;
using vellquin::testing::McpProcess;

namespace {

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

struct Started {
    double milliseconds = 0;
    double peakKiB = 0;
    std::string answer;
};

// One start to its answer: milliseconds, the peak resident memory and what
// it answered.
Started startToAnswer(const std::string& program) {
    const auto start = std::chrono::steady_clock::now();
    McpProcess process(program, runtime().environment());
    process.write(initializeLine);
    std::string answer = process.readLine();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double peak = peakResidentKiB(process.pid());
    process.finish();
    return {ms, peak, std::move(answer)};
}

// vellquin-mcp and `cat` in turn, so a busy machine slows both alike; the
// medians, their ratio and each program's peak memory are the counters.
void BM_StartToInitializeAnswer(benchmark::State& state) {
    std::vector<double> server, cat;
    double serverPeak = 0, catPeak = 0;
    for (auto _ : state) {
        const Started served = startToAnswer(VELLQUIN_MCP_PATH);
        const Started echoed = startToAnswer("/bin/cat");
        if (!vellquin::bench::isResult(served.answer) || echoed.answer != initializeLine) {
            state.SkipWithError(("not the answer meant: " + served.answer.substr(0, 200)).c_str());
            break;
        }
        server.push_back(served.milliseconds);
        cat.push_back(echoed.milliseconds);
        serverPeak = std::max(serverPeak, served.peakKiB);
        catPeak = std::max(catPeak, echoed.peakKiB);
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
    if (std::string answer; !vellquin::bench::openSession(process, &answer)) {
        state.SkipWithError(("initialize was refused: " + answer.substr(0, 200)).c_str());
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        process.write(callLine);
        std::string answer = process.readLine();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (answer != reply) {
            state.SkipWithError(("not the app's answer: " + answer.substr(0, 200)).c_str());
            break;
        }
    }
    vellquin::bench::reportPercentiles(state, std::move(micros));
}
BENCHMARK(BM_ForwardedCallRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_TenMegabyteReply(benchmark::State& state) {
    const std::string reply = replyOf(10 * 1024 * 1024);
    FakeAppSocket app(runtime().socket(), [&reply](const std::string&) { return reply; });
    McpProcess process(VELLQUIN_MCP_PATH, runtime().environment());
    if (std::string answer; !vellquin::bench::openSession(process, &answer)) {
        state.SkipWithError(("initialize was refused: " + answer.substr(0, 200)).c_str());
        return;
    }
    for (auto _ : state) {
        process.write(callLine);
        std::string answer = process.readLine();
        if (answer != reply) {
            state.SkipWithError("the reply was not passed through whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_TenMegabyteReply)->Unit(benchmark::kMillisecond);

} // namespace
