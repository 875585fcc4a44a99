// The vellquin program's start: from starting the process to its own tray
// item on the session bus (the item exported on a connection of the
// process, which it is whether or not a tray watcher listens), and its resident memory once it idles. Each
// run starts on one private home that a first start has already filled, as
// every start after the first does. And its quit: from SIGTERM to the
// process's end, on a plain home (the anchor) and beside a desktop entry of
// 2 GB that GIO would read whole, holding its lock. Needs a display and a
// session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_app_start
#include "support/AppProcess.hpp"

#include <benchmark/benchmark.h>

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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

// A connection of the process exports a tray item (/StatusNotifierItem/<n>).
bool exportsItem(GDBusConnection* bus, pid_t pid) {
    auto ask = [bus](const char* name, const char* path, const char* interface, const char* method,
                     GVariant* parameters) {
        return g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, nullptr,
                                           G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    };
    GVariant* reply = ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr);
    if (!reply) return false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    bool found = false;
    const gchar* name = nullptr;
    while (!found && g_variant_iter_loop(names, "&s", &name)) {
        if (name[0] != ':') continue;
        GVariant* owner = ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", g_variant_new("(s)", name));
        guint32 ownerPid = 0;
        if (owner) {
            g_variant_get(owner, "(u)", &ownerPid);
            g_variant_unref(owner);
        }
        if (ownerPid != static_cast<guint32>(pid)) continue;
        GVariant* nodes = ask(name, "/StatusNotifierItem", "org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
        if (!nodes) continue;
        const gchar* xml = nullptr;
        g_variant_get(nodes, "(&s)", &xml);
        found = std::string_view(xml).find("<node name=") != std::string_view::npos;
        g_variant_unref(nodes);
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
        const bool registered = pollUntil([&] { return exportsItem(bus, app.pid()); });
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

void BM_QuitAfterStart(benchmark::State& state) {
    Home home;
    if (state.range(0) == 1) {
        const fs::path huge = home.path / "data" / "applications" / "huge.desktop";
        fs::create_directories(huge.parent_path());
        std::ofstream(huge) << "[Desktop Entry]\nType=Application\nName=Huge\nExec=true\nX-Padding=";
        fs::resize_file(huge, std::uintmax_t{2} << 30); // sparse: no disk is used
    }
    int run = 0;
    for (auto _ : state) {
        AppProcess app(VELLQUIN_APP_PATH, home.path, home.path / ("quit-" + std::to_string(run++) + ".log"));
        if (!app.waitForLog("Vellquin started")) {
            state.SkipWithError("the app did not start (a display and a session bus are needed)");
            break;
        }
        const auto begin = std::chrono::steady_clock::now();
        app.signal(SIGTERM);
        const int status = app.waitForExit(std::chrono::seconds(120));
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("the app did not quit cleanly");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_QuitAfterStart)->ArgName("hugeDesktopEntry")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
