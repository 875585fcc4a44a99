// The app's end of the assistant link: a read call forwarded by the real
// vellquin-mcp through the app's socket, responder and tool service, over
// libraries of 2,000 shortcuts spread over 1, 20 and 100 bars (p50 and p99
// of the round trip; every call takes the tools' snapshot of every bar,
// which the store keeps decoded after the first call); and 100 connections
// held open at once, with the resident memory they cost.
#include "Tools/Protocol/ToolSocketPath.hpp"

#include "support/McpProcess.hpp"

#include "Percentiles.hpp"
#include "ToolLinkApp.hpp"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace vellquin;
using vellquin::bench::ToolLinkApp;
using vellquin::testing::McpProcess;

namespace {

const std::string callLine =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_shortcuts","arguments":{}}})"
    "\n";

void BM_ForwardedReadCall(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    ToolLinkApp app(static_cast<int>(state.range(0)), 2000 / static_cast<int>(state.range(0)));
    McpProcess process(VELLQUIN_MCP_PATH, app.environment());
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        process.write(callLine);
        std::string answer = process.readLine();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (answer.find("\"isError\":false") == std::string::npos) {
            state.SkipWithError(("the call failed: " + answer.substr(0, 200)).c_str());
            break;
        }
    }
    vellquin::bench::reportPercentiles(state, std::move(micros));
}
BENCHMARK(BM_ForwardedReadCall)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// 100 connections at once, each holding the start of a request line.
void BM_HundredOpenConnections(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    ToolLinkApp app(1, 20);
    const std::string waiting = R"({"jsonrpc":"2.0","id":3,"method":"tools/call")";
    long grown = 0;
    for (auto _ : state) {
        const long before = residentKilobytes();
        std::vector<int> connections;
        for (int i = 0; i < 100; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            auto address = ToolSocketPath::address(app.socketPath());
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
                state.SkipWithError("a connection was refused");
                break;
            }
            (void)::send(fd, waiting.data(), waiting.size(), MSG_NOSIGNAL);
            connections.push_back(fd);
        }
        while (app.socket->openConnections() < connections.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        grown = std::max(grown, residentKilobytes() - before);
        for (int fd : connections) ::close(fd);
        while (app.socket->openConnections() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["rss_growth_kB"] = static_cast<double>(grown);
}
BENCHMARK(BM_HundredOpenConnections)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
