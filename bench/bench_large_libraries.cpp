// Large libraries, as one table: each figure at 1, 10 and 30 bars of 200,
// 2,000 and 20,000 shortcuts, next to its anchor measured in the same run,
// so the ratios hold on a loaded machine.
//   forwarded list_bars and list_shortcuts p99 (vellquin-mcp, the app's
//     socket and tool service in process) against a bare Unix socket round
//     trip of the same request line;
//   list_bars answered by the tool service (the main thread's cost);
//   the store opened with no accounts file (every bar read) against
//     nlohmann's parse of every bar's bytes, with pages in no account and
//     with every page in one;
//   decoding (as the store does) and validating every bar against
//     nlohmann's parse of the same bytes;
//   the app started to its first tray item (a stand-in watcher records the
//     first RegisterStatusNotifierItem) against a gtkmm 4 hello world to its
//     mapped window, and the app's idle resident memory (no window) against
//     the starter bars' figure.
// Each figure takes repeated runs within a time budget; slow sizes get fewer
// runs (a p99 of fewer than 100 calls is their slowest). The app is not
// started with more than 60,000 shortcuts in all: that many would take
// minutes and gigabytes to start. A cell is recorded only when every call it
// timed got the answer meant (the tool's success, after initialize). Needs
// a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_large_libraries
#include "Support/HeapTuning.hpp"
#include "Support/JSONReader.hpp"
#include "support/ManualExecutor.hpp"

#include "support/AppProcess.hpp"
#include "support/McpProcess.hpp"

#include "BenchFolder.hpp"
#include "BenchMain.hpp"
#include "LargeLibrary.hpp"
#include "McpSession.hpp"
#include "StandInWatcher.hpp"
#include "ToolLinkApp.hpp"

#include <benchmark/benchmark.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vellquin;
using vellquin::bench::Folder;
using vellquin::bench::ToolLinkApp;
using vellquin::testing::AppProcess;
using vellquin::testing::McpProcess;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using vellquin::bench::StandInWatcher;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, int p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(p) / 100)];
}

// Runs f (which answers its own time in ms) at least `least` times, then
// again while the budget lasts, at most `most` times.
std::vector<double> repeated(const std::function<double()>& f, int least, double budgetSeconds, int most) {
    std::vector<double> times;
    const auto start = Clock::now();
    while (static_cast<int>(times.size()) < most &&
           (static_cast<int>(times.size()) < least || millisecondsSince(start) < budgetSeconds * 1000)) {
        times.push_back(f());
    }
    return times;
}

double timed(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return millisecondsSince(start);
}

// One cell of the table: the figure, its anchor and how many runs made it.
struct Cell {
    double value = 0;
    double anchor = 0;
    int runs = 0;
    bool skipped = false;
};

struct Row {
    std::string name;
    std::string unit;
    std::string anchor;
    std::map<std::pair<int, int>, Cell> cells;
};

std::vector<Row>& table() {
    static std::vector<Row> rows = {
        {"forwarded list_bars p99", "ms", "socket round trip p99", {}},
        {"forwarded list_shortcuts p99", "ms", "socket round trip p99", {}},
        {"list_bars in the tool service", "ms", "", {}},
        {"store open, no accounts file", "ms", "nlohmann parse of every bar", {}},
        {"decode + validate every bar", "ms", "nlohmann parse of the same bytes", {}},
        {"app start to first tray item", "ms", "gtkmm 4 hello world to its window", {}},
        {"idle resident memory, no window", "MB", "the starter bars", {}},
        {"store open, no accounts file, every page in an account", "ms", "nlohmann parse of every bar", {}},
    };
    return rows;
}

void record(std::size_t row, benchmark::State& state, Cell cell) {
    const std::pair<int, int> size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    table().at(row).cells[size] = cell;
    std::string key = table().at(row).name;
    std::replace(key.begin(), key.end(), ' ', '_');
    state.counters[key] = cell.value;
    if (!table().at(row).anchor.empty()) state.counters[key + "_anchor"] = cell.anchor;
}

// A bare Unix socket round trip: a line out to a thread that sends it back.
double socketRoundTripP99(const std::string& line) {
    static std::map<std::size_t, double> known;
    if (auto it = known.find(line.size()); it != known.end()) return it->second;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    std::thread echo([fd = pair[1]] {
        std::string buffer(65536, '\0');
        for (;;) {
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) break;
            if (::write(fd, buffer.data(), static_cast<std::size_t>(n)) != n) break;
        }
    });
    std::string back(line.size(), '\0');
    auto trips = repeated(
        [&] {
            const auto start = Clock::now();
            if (::write(pair[0], line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 0.0;
            std::size_t got = 0;
            while (got < line.size()) {
                ssize_t n = ::read(pair[0], back.data() + got, line.size() - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            return millisecondsSince(start);
        },
        2000, 0.5, 20000);
    ::shutdown(pair[0], SHUT_RDWR);
    echo.join();
    ::close(pair[0]);
    ::close(pair[1]);
    return known[line.size()] = percentile(trips, 99);
}

std::string callLine(const std::string& tool) {
    return R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":{}}})" "\n";
}

void BM_ToolCalls(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    const int bars = static_cast<int>(state.range(0));
    const int perBar = static_cast<int>(state.range(1));
    for (auto _ : state) {
        ToolLinkApp app(bars, perBar);
        McpProcess process(VELLQUIN_MCP_PATH, app.environment());
        std::string failure;
        if (!bench::openSession(process, &failure)) {
            state.SkipWithError(("initialize was refused: " + failure.substr(0, 200)).c_str());
            break;
        }
        failure.clear();
        auto check = [&](const std::string& answer) {
            if (failure.empty() && !bench::isToolSuccess(answer)) failure = answer.empty() ? "no answer" : answer;
        };
        auto forwarded = [&](const std::string& line) {
            return repeated(
                [&] {
                    const auto start = Clock::now();
                    process.write(line);
                    const std::string answer = process.readLine();
                    const double ms = millisecondsSince(start);
                    check(answer);
                    return ms;
                },
                3, 3.0, 200);
        };
        // The first call pays for the connection and the first reads.
        process.write(callLine("list_bars"));
        check(process.readLine());
        for (std::size_t row : {0u, 1u}) {
            const std::string line = callLine(row == 0 ? "list_bars" : "list_shortcuts");
            const std::vector<double> trips = forwarded(line);
            if (!failure.empty()) break;
            record(row, state, {percentile(trips, 99), socketRoundTripP99(line), static_cast<int>(trips.size())});
            // The median beside it: on a loaded machine the p99 is mostly
            // the scheduler's.
            state.counters[row == 0 ? "forwarded_list_bars_p50" : "forwarded_list_shortcuts_p50"] = percentile(trips, 50);
        }
        if (!failure.empty()) {
            state.SkipWithError(("a forwarded call failed: " + failure.substr(0, 200)).c_str());
            break;
        }
        // Answered within the call, as the service answers list_bars with
        // no worker set; anything else was not the answer meant.
        const std::vector<double> calls = repeated(
            [&] {
                return bench::onMain(app.main, [&] {
                    bool succeeded = false;
                    const double ms = timed([&] {
                        app.service->call("list_bars", std::nullopt, "An assistant",
                                          [&succeeded](ToolProtocol::ToolOutcome outcome) { succeeded = !outcome.isError; });
                    });
                    if (!succeeded && failure.empty()) failure = "list_bars in the tool service did not succeed";
                    return ms;
                });
            },
            3, 3.0, 200);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        record(2, state, {percentile(calls, 50), 0, static_cast<int>(calls.size())});
    }
}

// The parse of each bar's bytes by nlohmann alone, summed.
double parseEveryBar(const std::vector<std::string>& files) {
    double total = 0;
    for (const std::string& bytes : files) {
        total += timed([&] { benchmark::DoNotOptimize(Json::parse(bytes)); });
    }
    return total;
}

// The store opened with every bar read for the accounts it names: no
// accounts file, and the pages either in no account or each in one.
void storeOpen(benchmark::State& state, std::size_t row, bool namingAccounts) {
    const int bars = static_cast<int>(state.range(0));
    const int perBar = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Folder folder;
        const std::vector<std::string> files = bench::writeBars(folder.path, bars, perBar, namingAccounts);
        ManualExecutor executor;
        const std::vector<double> opens = repeated(
            [&] {
                std::error_code ignored;
                fs::remove(folder.path / "sessions.json", ignored);
                double ms = 0;
                {
                    const auto start = Clock::now();
                    auto store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
                    benchmark::DoNotOptimize(store->sessions().size());
                    ms = millisecondsSince(start);
                }
                return ms;
            },
            3, 3.0, 50);
        const std::vector<double> parses = repeated([&] { return parseEveryBar(files); }, 3, 2.0, 50);
        record(row, state, {percentile(opens, 50), percentile(parses, 50), static_cast<int>(opens.size())});
    }
}

void BM_StoreOpen(benchmark::State& state) {
    storeOpen(state, 3, false);
}

void BM_StoreOpenNamingAccounts(benchmark::State& state) {
    storeOpen(state, 7, true);
}

void BM_DecodeAndValidate(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    const int perBar = static_cast<int>(state.range(1));
    std::vector<std::string> files;
    for (int b = 0; b < bars; ++b) files.push_back(JSONStore<Library>::encode(bench::largeLibrary(perBar, b)));
    for (auto _ : state) {
        const std::vector<double> decodes = repeated(
            [&] {
                double total = 0;
                for (const std::string& bytes : files) {
                    total += timed([&] {
                        Library library = JSONReader::decode<Library>(bytes);
                        benchmark::DoNotOptimize(library.repair({}));
                    });
                }
                return total;
            },
            3, 3.0, 100);
        const std::vector<double> parses = repeated([&] { return parseEveryBar(files); }, 3, 3.0, 100);
        const Cell cell{percentile(decodes, 50), percentile(parses, 50), static_cast<int>(decodes.size())};
        record(4, state, cell);
        state.counters["ratio"] = cell.value / cell.anchor;
    }
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

struct StartFigures {
    double milliseconds = 0;
    double megabytes = 0;
};

// The app started on the home, to its first tray item; then its resident
// memory once it has idled 3.5 s. Nothing when it did not start.
std::optional<StartFigures> startApp(StandInWatcher& watcher, const fs::path& home, int run) {
    watcher.reset();
    const auto begin = Clock::now();
    AppProcess app(VELLQUIN_APP_PATH, home, home / ("run-" + std::to_string(run) + ".log"));
    if (!vellquin::testing::pollUntil([&] { return watcher.firstRegistration().has_value(); },
                                      std::chrono::seconds(300))) {
        return std::nullopt;
    }
    StartFigures figures;
    figures.milliseconds = std::chrono::duration<double, std::milli>(*watcher.firstRegistration() - begin).count();
    app.waitForLog("Vellquin started", std::chrono::seconds(300));
    // Idle once the start's delayed work has run too (the look for orphaned
    // website data reads every bar 3 s after the start).
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    figures.megabytes = static_cast<double>(residentKilobytes(app.pid())) / 1024.0;
    app.signal(SIGTERM);
    app.waitForExit();
    return figures;
}

struct Anchors {
    double helloMilliseconds = 0;
    double starterMegabytes = 0;
};

// The hello world's start to its window (median of five), and the app's
// idle memory with the starter bars (a second start, as every start after
// the first is).
std::optional<Anchors> startAnchors(StandInWatcher& watcher) {
    static std::optional<Anchors> known;
    if (known) return known;
    Folder home;
    std::vector<double> hello;
    for (int run = 0; run < 5; ++run) {
        const auto begin = Clock::now();
        AppProcess window(VELLQUIN_HELLO_PATH, home.path, home.path / ("hello-" + std::to_string(run) + ".log"));
        if (!window.waitForLog("hello window shown")) return std::nullopt;
        hello.push_back(millisecondsSince(begin));
        window.signal(SIGTERM);
        window.waitForExit();
    }
    if (!startApp(watcher, home.path, 0)) return std::nullopt;
    std::vector<double> memory;
    for (int run = 1; run <= 3; ++run) {
        auto figures = startApp(watcher, home.path, run);
        if (!figures) return std::nullopt;
        memory.push_back(figures->megabytes);
    }
    known = Anchors{percentile(hello, 50), percentile(memory, 50)};
    return known;
}

constexpr long startCap = 60000;

void BM_AppStart(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    const int perBar = static_cast<int>(state.range(1));
    static StandInWatcher watcher;
    for (auto _ : state) {
        if (static_cast<long>(bars) * perBar > startCap) {
            for (std::size_t row : {5u, 6u}) record(row, state, {0, 0, 0, true});
            continue;
        }
        if (!watcher.ownsName()) {
            state.SkipWithError("no session bus, or a tray watcher is already there: run under dbus-run-session");
            break;
        }
        const std::optional<Anchors> anchors = startAnchors(watcher);
        if (!anchors) {
            state.SkipWithError("the app or the hello world did not start (a display is needed)");
            break;
        }
        Folder home;
        bench::writeBars(home.path / "data" / "Vellquin", bars, perBar);
        std::vector<double> starts;
        std::vector<double> memory;
        const auto begin = Clock::now();
        for (int run = 0; run < 5 && (run < 1 || millisecondsSince(begin) < 20000); ++run) {
            auto figures = startApp(watcher, home.path, run);
            if (!figures) break;
            starts.push_back(figures->milliseconds);
            memory.push_back(figures->megabytes);
        }
        if (starts.empty()) {
            state.SkipWithError("the app never registered a tray item");
            break;
        }
        const int runs = static_cast<int>(starts.size());
        record(5, state, {percentile(starts, 50), anchors->helloMilliseconds, runs});
        record(6, state, {percentile(memory, 50), anchors->starterMegabytes, runs});
    }
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    for (int bars : {1, 10, 30}) {
        for (int perBar : {200, 2000, 20000}) benchmark->Args({bars, perBar});
    }
    benchmark->ArgNames({"bars", "shortcuts"})->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ToolCalls)->Apply(sizes);
BENCHMARK(BM_StoreOpen)->Apply(sizes);
BENCHMARK(BM_StoreOpenNamingAccounts)->Apply(sizes);
BENCHMARK(BM_DecodeAndValidate)->Apply(sizes);
BENCHMARK(BM_AppStart)->Apply(sizes);

std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 1 ? "%.1f" : "%.3f", value);
    return text;
}

// One line per row and size: the figure, the anchor and their ratio.
void printTable() {
    std::printf("\n| measure | bars × shortcuts | figure | anchor | ratio | runs |\n|---|---|---|---|---|---|\n");
    for (const Row& row : table()) {
        for (const auto& [size, cell] : row.cells) {
            const std::string where = std::to_string(size.first) + " × " + std::to_string(size.second);
            if (cell.skipped) {
                std::printf("| %s | %s | not run (over %ld shortcuts in all) | | | |\n", row.name.c_str(), where.c_str(),
                            startCap);
                continue;
            }
            std::string anchor = row.anchor.empty() ? "" : figure(cell.anchor) + " " + row.unit + " (" + row.anchor + ")";
            std::string ratio = row.anchor.empty() || cell.anchor <= 0 ? "" : figure(cell.value / cell.anchor) + "×";
            std::printf("| %s | %s | %s %s | %s | %s | %d |\n", row.name.c_str(), where.c_str(),
                        figure(cell.value).c_str(), row.unit.c_str(), anchor.c_str(), ratio.c_str(), cell.runs);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // The app's end of the link runs in this process: tuned as the app is.
    HeapTuning::apply();
    const int status = bench::runBenchmarks(argc, argv);
    printTable();
    return status;
}
