// The app's end of the assistant link: a read call forwarded by the real
// vellquin-mcp through the app's socket, responder and tool service, over
// libraries of 2,000 shortcuts spread over 1, 20 and 100 bars (p50 and p99
// of the round trip; every call takes the tools' snapshot of every bar,
// which the store keeps decoded after the first call); 100 connections held
// open at once by four processes (one process is held to 32), with the
// resident memory they cost; and the longest pause of the real main loop
// while heavy requests are answered, beside the pause a small one makes.
// A run fails on an answer that is not the one it meant to time, and no
// wait is without end.
#include "Core/AppSettings.hpp"
#include "Features/AssistantLink/AssistantLinkModule.hpp"
#include "Platform/InstalledApps.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include "support/AppProcess.hpp"
#include "support/McpProcess.hpp"

#include "BenchFolder.hpp"
#include "McpSession.hpp"
#include "Percentiles.hpp"
#include "ToolLinkApp.hpp"

#include <benchmark/benchmark.h>

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vellquin;
using vellquin::bench::ToolLinkApp;
using vellquin::testing::McpProcess;
using vellquin::testing::pollUntil;

namespace {

const std::string callLine =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_shortcuts","arguments":{}}})"
    "\n";

void BM_ForwardedReadCall(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    ToolLinkApp app(static_cast<int>(state.range(0)), 2000 / static_cast<int>(state.range(0)));
    McpProcess process(VELLQUIN_MCP_PATH, app.environment());
    if (std::string answer; !bench::openSession(process, &answer)) {
        state.SkipWithError(("initialize was refused: " + answer.substr(0, 200)).c_str());
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        process.write(callLine);
        std::string answer = process.readLine();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!bench::isToolSuccess(answer)) {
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

// A child process holding `count` connections, each with the start of a
// request line sent; it says how many it made on the `ready` pipe and holds
// them until the `release` pipe closes. Only system calls after the fork: this process
// has threads.
pid_t holdConnections(const ToolSocketPath::Address& address, int count, const int (&ready)[2],
                      const int (&release)[2], const std::string& waiting) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The parent's ends: a copy held here would keep the release from
    // ever reaching the other children.
    ::close(ready[0]);
    ::close(release[1]);
    unsigned char made = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) break;
        (void)::send(fd, waiting.data(), waiting.size(), MSG_NOSIGNAL);
        ++made;
    }
    (void)::write(ready[1], &made, 1);
    char byte;
    (void)::read(release[0], &byte, 1);
    ::_exit(0);
}

// 100 connections at once, each holding the start of a request line: four
// processes of 25, as the socket serves one process at most 32.
void BM_HundredOpenConnections(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    ToolLinkApp app(1, 20);
    const std::string waiting = R"({"jsonrpc":"2.0","id":3,"method":"tools/call")";
    const auto address = ToolSocketPath::address(app.socketPath());
    if (!address) {
        state.SkipWithError("no socket address");
        return;
    }
    constexpr int processes = 4;
    constexpr std::size_t connections = 100;
    long grown = 0;
    for (auto _ : state) {
        const long before = residentKilobytes();
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        std::vector<pid_t> children;
        for (int i = 0; i < processes; ++i) {
            children.push_back(
                holdConnections(*address, static_cast<int>(connections / processes), ready, release, waiting));
        }
        ::close(ready[1]);
        ::close(release[0]);
        std::size_t made = 0;
        for (int i = 0; i < processes; ++i) {
            unsigned char count = 0;
            pollfd readable{ready[0], POLLIN, 0};
            if (::poll(&readable, 1, 20000) == 1 && ::read(ready[0], &count, 1) == 1) made += count;
        }
        // Open: accepted, counted and served, none turned away as busy.
        const bool open = made == connections && pollUntil([&] { return app.socket->openConnections() == connections; });
        if (open) grown = std::max(grown, residentKilobytes() - before);
        ::close(release[1]);
        ::close(ready[0]);
        for (pid_t child : children) {
            if (child > 0) ::waitpid(child, nullptr, 0);
        }
        if (!open) {
            state.SkipWithError(("made " + std::to_string(made) + " connections, " +
                                 std::to_string(app.socket->openConnections()) + " open")
                                    .c_str());
            break;
        }
        if (!pollUntil([&] { return app.socket->openConnections() == 0; })) {
            state.SkipWithError("the connections stayed open after their peers closed");
            break;
        }
    }
    state.counters["rss_growth_kB"] = static_cast<double>(grown);
}
BENCHMARK(BM_HundredOpenConnections)->Unit(benchmark::kMillisecond)->Iterations(3);

// The assistant link as the app runs it, on the real GLib main loop, over
// one bar of 20,000 pages.
struct LoopLink {
    bench::Folder folder;
    MainLoopExecutor loop;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<AssistantLinkModule> link;

    LoopLink() {
        const std::filesystem::path runtime = folder.path / "run";
        std::filesystem::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        bench::writeBars(folder.path / "Vellquin", 1, 20000);
        store = LibraryStore::standard(SupportDirectory(folder.path / "Vellquin", false), loop);
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder.path / "settings.json", loop));
        settings->setAssistantsEnabled(true);
        link = AssistantLinkModule::make(loop, *settings, *store);
        link->toolService().installedApps = [] { return std::make_shared<const InstalledApps>(); };
        link->start();
    }

    // The reply line, or what came before the connection closed or the
    // time was up.
    std::string askWithin(const std::string& line, std::chrono::seconds timeout) {
        const int fd = vellquin::testing::connectToTheApp(link->toolSocket()->path());
        if (fd < 0) return {};
        const timeval wait{static_cast<time_t>(timeout.count()), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const std::string request = line + "\n";
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string reply = vellquin::testing::readReplyLine(fd);
        ::close(fd);
        return reply;
    }

    // The reply line to one request line, the main loop running meanwhile;
    // the longest pause between two ticks of a 5 ms timer on it, in ms.
    double longestPause(const std::string& line, std::string& reply) {
        struct Probe {
            std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
            std::chrono::steady_clock::duration longest{};
        } probe;
        const guint timer = g_timeout_add(
            5,
            +[](gpointer data) -> gboolean {
                auto* probe = static_cast<Probe*>(data);
                const auto now = std::chrono::steady_clock::now();
                probe->longest = std::max(probe->longest, now - probe->last);
                probe->last = now;
                return G_SOURCE_CONTINUE;
            },
            &probe);
        std::atomic<bool> done{false};
        std::thread client([&] {
            reply = askWithin(line, std::chrono::seconds(120));
            done = true;
            g_main_context_wakeup(nullptr);
        });
        while (!done) g_main_context_iteration(nullptr, TRUE);
        client.join();
        g_source_remove(timer);
        return std::chrono::duration<double, std::milli>(probe.longest).count();
    }
};

std::string toolCall(const std::string& tool, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" +
           arguments + "}}";
}

// The text of a tools/call reply, whether or not the tool failed.
std::string replyText(const std::string& reply) {
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    const nlohmann::json content = parsed.is_object() && parsed.contains("result") && parsed["result"].is_object()
                                       ? parsed["result"].value("content", nlohmann::json())
                                       : nlohmann::json();
    if (!content.is_array() || content.empty() || !content[0].is_object()) return {};
    const nlohmann::json text = content[0].value("text", nlohmann::json());
    return text.is_string() ? text.get<std::string>() : std::string();
}

void BM_HeavyRequestLoopPause(benchmark::State& state) {
    LoopLink app;
    if (!app.link->toolSocket() || !app.link->toolSocket()->isListening()) {
        state.SkipWithError("the socket is not listening");
        return;
    }
    struct Row {
        const char* counter;
        std::string line;
        // The answer meant: the start of the tool's failure, or empty for
        // the tool's own success.
        std::string refusal;
    };
    const std::vector<Row> rows = {
        {"small_list_bars_anchor_ms", toolCall("list_bars", "{}"), ""},
        {"query_1MB_ms", toolCall("search_shortcuts", R"({"query":")" + std::string(1 << 20, 'q') + "\"}"),
         "The request is larger than search_shortcuts takes"},
        {"query_50KB_ms", toolCall("search_shortcuts", R"({"query":")" + std::string(50'000, 'q') + "\"}"),
         "The arguments could not be read: query is longer than 1,000 characters"},
        {"query_1000_characters_ms", toolCall("search_shortcuts", R"({"query":")" + std::string(1000, 's') + "\"}"), ""},
        {"ignored_15MB_ms", toolCall("list_bars", R"({"ignored":")" + std::string(15 << 20, 'x') + "\"}"),
         "The request is larger than list_bars takes"},
        {"search_every_shortcut_ms", toolCall("search_shortcuts", R"({"query":"site"})"), ""},
        {"listing_20000_ms", toolCall("list_shortcuts", "{}"), ""},
    };
    std::map<std::string, double> longest;
    // The first call builds what every call shares (the symbol catalogue).
    std::string warm;
    app.longestPause(rows.front().line, warm);
    for (auto _ : state) {
        for (const Row& row : rows) {
            std::string reply;
            const double pause = app.longestPause(row.line, reply);
            const bool meant = row.refusal.empty() ? bench::isToolSuccess(reply)
                                                   : replyText(reply).starts_with(row.refusal);
            if (!meant) {
                state.SkipWithError((std::string(row.counter) + ": not the answer meant: " + reply.substr(0, 200)).c_str());
                return;
            }
            longest[row.counter] = std::max(longest[row.counter], pause);
        }
    }
    for (const auto& [counter, pause] : longest) state.counters[counter] = pause;
}
BENCHMARK(BM_HeavyRequestLoopPause)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
