// The first page after the program's start, beside the smallest WebKitGTK
// program (bench/support/MinimalWebView.cpp) on the same loopback page:
//   - the anchor: from starting that program to its page loaded;
//   - the app: started on a home with one web shortcut, its items in a
//     stand-in tray, idle, then asked through its assistant socket to open
//     the shortcut (as a click on its icon would); from the request to the
//     page loaded. The browser module and WebKit are loaded by that first
//     page, and the page loads with the blocking rules in place.
// The page says it has loaded by fetching /loaded from its load handler, so
// both are timed by the same event. A first run of the app, not timed,
// compiles the blocking rules and is let finish, as the first start after
// an install does.
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_first_page
#include "StandInWatcher.hpp"
#include "app/Features/Icons/LoopbackServer.hpp"
#include "support/AppProcess.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <benchmark/benchmark.h>

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

using vellquin::bench::StandInWatcher;
using vellquin::testing::AppProcess;
using vellquin::testing::LoopbackServer;
using vellquin::testing::pollUntil;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* shortcutID = "00000000-0000-4000-8000-000000000010";

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// One loopback page whose load handler fetches /loaded.
class Page {
public:
    Page() {
        server.answer("/", {200, "text/html",
                            "<html><body style='background:#f0f'>A page"
                            "<script>addEventListener('load', () => fetch('/loaded'));</script></body></html>"});
        server.answer("/loaded", {200, "text/plain", "ok"});
    }
    std::size_t loads() const { return std::count(server.requests().begin(), server.requests().end(), "/loaded"); }
    // Seconds from `from` until the page has loaded once more than `before`.
    std::optional<double> waitForLoad(std::size_t before, Clock::time_point from) {
        if (!vellquin::testing::spinUntil([&] { return loads() > before; }, std::chrono::seconds(60))) return {};
        return std::chrono::duration<double>(Clock::now() - from).count();
    }
    LoopbackServer server;
};

// A home with one bar holding the page's shortcut, past the introduction,
// with the assistant socket in a runtime folder of its own.
struct AppHome {
    explicit AppHome(const std::string& url) {
        const fs::path data = home.path() / "data" / "Vellquin";
        const std::string bar = "4A3C1E52-0D4B-4F0B-9C53-8E1F0A7B6D21";
        write(data / "bars.json", R"({ "activeID" : ")" + bar + R"(", "bars" : [ { "file" : "library.json", "id" : ")" +
                                      bar + R"(", "name" : "Work" } ] })");
        write(data / "library.json",
              R"({ "schemaVersion" : 1, "shortcuts" : [ { "id" : ")" + std::string(shortcutID) +
                  R"(", "name" : "Page", "isInMenuBar" : true, "target" : { "kind" : "url", "url" : ")" + url +
                  R"(", "openMode" : "popover" } } ] })");
        write(home.path() / "config" / "Vellquin" / "settings.json",
              R"({ "assistantsEnabled" : { "bool" : true }, "welcomeShown" : { "bool" : true }, )"
              R"("loginItemOffered" : { "bool" : true } })");
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
    }
    fs::path runtime() const { return home.path() / "run"; }
    fs::path socket() const { return runtime() / "vellquin" / "vellquin.sock"; }
    vellquin::testing::TemporaryFolder home;
};

bool askToOpen(const fs::path& socketPath) {
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"open_shortcut",)"
                                R"("arguments":{"id":")" + std::string(shortcutID) + "\"}}}";
    return !vellquin::testing::askTheApp(socketPath, request).empty();
}

// The process's CPU time so far, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis; utime and stime
    // are the 12th and 13th of them.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long ticks = 0;
    for (int index = 1; index <= 13 && fields >> field; ++index) {
        if (index >= 12) ticks += std::stol(field);
    }
    return ticks;
}

// Until the process has used no CPU for a quarter of a second (its start's
// deferred work done), at most ten seconds.
void waitUntilIdle(pid_t pid) {
    long last = cpuTicks(pid);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const long now = cpuTicks(pid);
        if (now == last) return;
        last = now;
    }
}

// Whether the home's store holds a compiled blocking list.
bool hasCompiledRules(const AppHome& home) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home.home.path() / "cache" / "Vellquin" / "ContentFilters", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("ContentRuleList-") && name.find(".adblock.") != std::string::npos &&
            entry.is_regular_file(error)) {
            return true;
        }
    }
    return false;
}

// The app on the home, its items in the tray, idle, asked for its first
// page: seconds from the request to the page loaded. `untilCompiled` keeps
// it running until the blocking rules are in the store.
std::optional<double> appFirstPage(Page& page, AppHome& home, StandInWatcher& tray, const std::string& logName,
                                   bool untilCompiled = false) {
    const std::size_t itemsBefore = tray.items().size();
    AppProcess app(VELLQUIN_APP_PATH, home.home.path(), home.home.path() / logName, {},
                   {"XDG_RUNTIME_DIR=" + home.runtime().string()});
    std::optional<double> seconds;
    // Its own item and the shortcut's.
    if (app.waitForLog("Vellquin started", std::chrono::seconds(60)) &&
        pollUntil([&] { return fs::exists(home.socket()); }, std::chrono::seconds(10)) &&
        pollUntil([&] { return tray.items().size() >= itemsBefore + 2; }, std::chrono::seconds(10))) {
        waitUntilIdle(app.pid());
        const std::size_t before = page.loads();
        const Clock::time_point asked = Clock::now();
        if (askToOpen(home.socket())) seconds = page.waitForLoad(before, asked);
        if (seconds && untilCompiled && !pollUntil([&] { return hasCompiledRules(home); }, std::chrono::seconds(180))) {
            seconds.reset();
        }
    }
    app.signal(SIGTERM);
    app.waitForExit();
    return seconds;
}

void BM_MinimalWebViewStartToLoaded(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        vellquin::testing::TemporaryFolder home;
        const std::size_t before = page.loads();
        const Clock::time_point start = Clock::now();
        AppProcess program(VELLQUIN_MINIMAL_WEB_VIEW_PATH, home.path(), home.path() / "minimal.log",
                           {page.server.url("/")});
        const std::optional<double> seconds = page.waitForLoad(before, start);
        program.signal(SIGTERM);
        program.waitForExit();
        if (!seconds) {
            state.SkipWithError("the minimal program's page never loaded");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_MinimalWebViewStartToLoaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AppFirstPageAfterStart(benchmark::State& state) {
    StandInWatcher tray;
    if (!tray.ownsName()) {
        state.SkipWithError("no session bus, or another tray watcher: run under dbus-run-session");
        return;
    }
    Page page;
    AppHome home(page.server.url("/"));
    // Not timed: the first start after an install compiles the rules.
    if (!appFirstPage(page, home, tray, "first.log", true)) {
        state.SkipWithError("the app's first page never loaded, or its blocking rules never compiled");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        const std::optional<double> seconds = appFirstPage(page, home, tray, "run" + std::to_string(++run) + ".log");
        if (!seconds) {
            state.SkipWithError("the app's first page never loaded");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_AppFirstPageAfterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
