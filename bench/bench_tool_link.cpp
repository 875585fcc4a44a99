// The app's end of the assistant link: a read call forwarded by the real
// vellquin-mcp through the app's socket, responder and tool service, over
// libraries of 2,000 shortcuts spread over 1, 20 and 100 bars (p50 and p99
// of the round trip; every call takes the tools' snapshot of every bar,
// which the store keeps decoded after the first call); and 100 connections
// held open at once, with the resident memory they cost.
#include "Features/Tools/ToolService.hpp"
#include "Features/Tools/ToolSocket.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/ThreadExecutor.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include "support/McpProcess.hpp"

#include "Percentiles.hpp"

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
using vellquin::testing::McpProcess;

namespace {

const std::string callLine =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_shortcuts","arguments":{}}})"
    "\n";

// Runs the task on the executor's thread (the bench's main thread) and
// waits for it.
template <class F>
auto onMain(Executor& executor, F task) {
    std::packaged_task<decltype(task())()> packaged(std::move(task));
    auto result = packaged.get_future();
    executor.post([&packaged] { packaged(); });
    return result.get();
}

// A temporary runtime and support folder, the app's store, tool service
// and socket on a thread of their own.
struct App {
    std::string folder;
    ThreadExecutor main;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<ToolService> service;
    std::unique_ptr<ToolSocket> socket;

    App(int bars, int shortcutsPerBar) {
        char pattern[] = "/tmp/vellquin-bench-link-XXXXXX";
        folder = mkdtemp(pattern);
        const std::filesystem::path support = std::filesystem::path(folder) / "Vellquin";
        std::filesystem::create_directory(support);
        std::vector<Bar> index;
        for (int b = 0; b < bars; ++b) {
            Library library;
            for (int s = 0; s < shortcutsPerBar; ++s) {
                URLTarget web{.url = *URL::parse("https://site" + std::to_string(s) + ".example/")};
                library.shortcuts.emplace_back(ID<Shortcut>::make(), "Site " + std::to_string(s), Target::url(web));
            }
            char file[32];
            std::snprintf(file, sizeof file, "library-%08x.json", b);
            index.emplace_back(ID<Bar>::make(), "Bar " + std::to_string(b), b == 0 ? "library.json" : file);
            std::ofstream(support / index.back().file) << JSONStore<Library>::encode(library);
        }
        std::ofstream(support / "bars.json") << JSONStore<BarIndex>::encode(BarIndex(index, index.front().id));

        onMain(main, [&] {
            store = LibraryStore::standard(SupportDirectory(support, false), main);
            service = std::make_unique<ToolService>(*store, [] { return BrowsingDefaults::standard(); });
            service->installedApps() = InstalledApps([] { return InstalledApps::Scan{}; });
            service->timer = [this](Duration delay, std::function<void()> task) { main.postAfter(delay, task); };
            socket = std::make_unique<ToolSocket>(
                socketPath(),
                [this](const std::string& line, ToolSocket::Completion completion) {
                    ToolProtocol::ToolRunner runner = [this](const std::string& name,
                                                            const ToolProtocol::Arguments& arguments,
                                                            ToolProtocol::Done done) {
                        service->call(name, arguments, "An assistant", std::move(done));
                    };
                    ToolProtocol::respond(line, "bench", &ToolService::descriptions, runner, std::move(completion));
                },
                main);
            socket->start();
            return 0;
        });
    }
    ~App() {
        onMain(main, [&] {
            socket.reset();
            service.reset();
            store.reset();
            return 0;
        });
        std::filesystem::remove_all(folder);
    }
    std::string socketPath() const { return folder + "/vellquin/vellquin.sock"; }
    std::vector<std::string> environment() const { return {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + folder}; }
};

void BM_ForwardedReadCall(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    App app(static_cast<int>(state.range(0)), 2000 / static_cast<int>(state.range(0)));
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
    App app(1, 20);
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
