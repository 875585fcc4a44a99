// The browser's pages against a loopback page:
//   - making a page (its own settings, content manager, page script and
//     observation, in the default account's session), showing it in a
//     window and loading it, to its first frame: the load has finished and
//     the page has drawn twice (two animation frames), as the person sees it;
//   - the memory of this process and of the engine's processes it started
//     (web content, network, and their sandbox helpers), with 1, 8 and 16
//     pages loaded, each in a window of its own: resident (own_MB,
//     engine_MB, total_MB) and proportional (pss_MB), and per page beyond
//     what the program held before (the engine's processes that a page
//     before started included).
// Memory is measured here, never asserted in a test. Counters are in MB.
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_browser_pages
#include "Features/Browser/BrowserModule.hpp"
#include "Support/ManualExecutor.hpp"

#include "BenchLoop.hpp"
#include "BenchFolder.hpp"
#include "BenchPages.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <libsoup/soup.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

std::string pageAnswer(int number) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Page " + std::to_string(number) +
                  "</title></head><body><h1>Page " + std::to_string(number) +
                  "</h1><p>A short page with a little text, a list and a link.</p><ul><li>one</li><li>two</li>"
                  "<li>three</li></ul><a href=\"/elsewhere\">elsewhere</a></body></html>";
}

struct Shown {
    std::shared_ptr<BrowserPage> page;
    std::unique_ptr<Gtk::Window> window;
};

Shown showPage(BrowserModule& browser, const std::string& address) {
    URLTarget target;
    target.url = *URL::parse(address);
    Shown shown;
    shown.page = browser.makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    shown.window = std::make_unique<Gtk::Window>();
    shown.window->set_default_size(480, 360);
    shown.window->set_child(shown.page->webView().widget());
    shown.window->present();
    shown.page->loadIfNeeded();
    return shown;
}

void closePage(Shown& shown) {
    shown.page->tearDown();
    shown.window->destroy();
    shown.window.reset();
    shown.page.reset();
}

// --- Resident memory of this process and everything it started.

// A field in kB of a /proc file, in MB.
double fieldMB(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command's name may hold spaces; the parent follows its ")".
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent);
    return parent;
}

// Resident memory (VmRSS) counts pages the processes share once per
// process; proportional memory (Pss) splits them among their sharers, so
// its sum is what the processes take together.
struct Memory {
    double own = 0;
    double engine = 0;
    double proportional = 0;
};

Memory memoryOfTree() {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid > 0) parents[pid] = parentOf(pid);
        }
        closedir(proc);
    }
    Memory memory;
    pid_t self = getpid();
    memory.own = fieldMB(self, "status", "VmRSS:");
    memory.proportional = fieldMB(self, "smaps_rollup", "Pss:");
    for (const auto& [pid, parent] : parents) {
        // A descendant of this process, at any depth.
        for (pid_t up = parent; up > 1; up = parents.contains(up) ? parents[up] : 0) {
            if (up == self) {
                memory.engine += fieldMB(pid, "status", "VmRSS:");
                memory.proportional += fieldMB(pid, "smaps_rollup", "Pss:");
                break;
            }
        }
    }
    return memory;
}

void BM_PageToFirstFrame(benchmark::State& state) {
    bench::startGtk();
    bench::Folder folder;
    ManualExecutor executor;
    bench::PageServer server;
    server.answer("/page", pageAnswer(1));
    auto browser = BrowserModule::make(executor, SupportDirectory(folder.path / "support", false), folder.path / "cache");
    // The engine's processes start with the first page; that start is its own figure.
    Shown warm = showPage(*browser, server.url("/page"));
    if (!bench::waitForFirstFrames(*warm.page)) state.SkipWithError("the first page never drew");
    closePage(warm);
    for (auto _ : state) {
        Shown shown = showPage(*browser, server.url("/page"));
        if (!bench::waitForFirstFrames(*shown.page)) state.SkipWithError("a page never drew");
        state.PauseTiming();
        closePage(shown);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ResidentMemoryWithPages(benchmark::State& state) {
    bench::startGtk();
    bench::Folder folder;
    ManualExecutor executor;
    bench::PageServer server;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) server.answer("/page" + std::to_string(i), pageAnswer(i));
    auto browser = BrowserModule::make(executor, SupportDirectory(folder.path / "support", false), folder.path / "cache");
    Memory before = memoryOfTree();
    for (auto _ : state) {
        std::vector<Shown> pages;
        for (int i = 0; i < count; ++i) pages.push_back(showPage(*browser, server.url("/page" + std::to_string(i))));
        for (Shown& shown : pages) {
            if (!bench::waitForFirstFrames(*shown.page)) state.SkipWithError("a page never drew");
        }
        // Let the engine settle after the loads.
        bench::spinUntil([] { return false; }, std::chrono::milliseconds(1500));
        Memory with = memoryOfTree();
        state.counters["own_MB"] = with.own;
        state.counters["engine_MB"] = with.engine;
        state.counters["total_MB"] = with.own + with.engine;
        state.counters["ownBefore_MB"] = before.own;
        state.counters["perPage_MB"] = (with.own + with.engine - before.own - before.engine) / count;
        state.counters["pss_MB"] = with.proportional;
        state.counters["pssPerPage_MB"] = (with.proportional - before.proportional) / count;
        for (Shown& shown : pages) closePage(shown);
    }
}
BENCHMARK(BM_ResidentMemoryWithPages)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
