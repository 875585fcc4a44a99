// The vellquin program's start: from starting the process to its own tray
// item on the session bus (the item's bus name, which it takes whether or
// not a tray watcher listens), and its resident memory once it idles. Each
// run starts on one private home that a first start has already filled, as
// every start after the first does. Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_app_start
#include "support/AppProcess.hpp"

#include <benchmark/benchmark.h>

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using vellquin::testing::AppProcess;
using vellquin::testing::pollUntil;

namespace {
namespace fs = std::filesystem;

class Home {
public:
    Home() {
        std::string pattern = (fs::temp_directory_path() / "vellquin-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Home() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

bool ownsItemName(GDBusConnection* bus, pid_t pid) {
    const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(pid) + "-";
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    bool found = false;
    const gchar* name = nullptr;
    while (g_variant_iter_loop(names, "&s", &name)) {
        if (std::string_view(name).starts_with(prefix)) found = true;
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

void BM_StartToTrayItem(benchmark::State& state) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        state.SkipWithError("no session bus: run under dbus-run-session");
        return;
    }
    Home home;
    {
        AppProcess first(VELLQUIN_APP_PATH, home.path, home.path / "first.log");
        if (!first.waitForLog("Vellquin started")) {
            state.SkipWithError("the app did not start (a display is needed)");
            g_object_unref(bus);
            return;
        }
        first.signal(SIGTERM);
        first.waitForExit();
    }
    long rss = 0;
    int run = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        AppProcess app(VELLQUIN_APP_PATH, home.path, home.path / ("run-" + std::to_string(run++) + ".log"));
        const bool registered = pollUntil([&] { return ownsItemName(bus, app.pid()); });
        const auto end = std::chrono::steady_clock::now();
        if (!registered) {
            state.SkipWithError("the tray item never appeared on the bus");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        // Idle: started, and half a second with nothing to do.
        app.waitForLog("Vellquin started");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        rss = residentKilobytes(app.pid());
        app.signal(SIGTERM);
        app.waitForExit();
    }
    state.counters["VmRSS_kB"] = static_cast<double>(rss);
    g_object_unref(bus);
}
BENCHMARK(BM_StartToTrayItem)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
