// The vellquin program's resident memory, next to a gtkmm hello world with
// its window open on the same display:
//   - the hello world with GTK's defaults (its GL renderer), with the cairo
//     renderer (GTK still probes GL as it opens the display, as in the
//     whole-program tests) and with GTK's GL turned off;
//   - the app at idle, as a person starts it (no renderer chosen): the
//     starter bars in the tray, no window;
//   - the app after the drop panel and an alert have been shown and closed
//     (and every tray menu read), once and five times over.
// Memory is measured here, never asserted in a test. Counters are in MB:
// VmRSS (resident), RssAnon (heap, stacks) and RssFile (mapped files);
// overIdle_MB is what the app holds beyond its own idle figure.
//
// Each app runs on one private home that a first start has filled (the
// starter bars), registers its items with a stand-in tray watcher in this
// process and is driven as a person would drive it: `vellquin FILE…` opens
// the drop panel, `vellquin damaged.vellquin` an alert, and both are closed
// through their window's close request (WM_DELETE_WINDOW, as a window
// manager's close button sends it). Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_app_memory
#include "StandInWatcher.hpp"
#include "support/AppProcess.hpp"

#include <benchmark/benchmark.h>

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Status, True) would clash with the rest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using vellquin::testing::AppProcess;
using vellquin::bench::StandInWatcher;
using vellquin::testing::pollUntil;

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The app as a person starts it: the renderer is the program's choice.
const std::vector<std::string> asStarted = {"GSK_RENDERER"};


struct Memory {
    double resident = 0;
    double anonymous = 0;
    double file = 0;
};

Memory memoryOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    std::string line;
    auto megabytes = [&line](std::size_t prefix) { return std::stod(line.substr(prefix)) / 1024.0; };
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) memory.resident = megabytes(6);
        if (line.starts_with("RssAnon:")) memory.anonymous = megabytes(8);
        if (line.starts_with("RssFile:")) memory.file = megabytes(8);
    }
    return memory;
}

// The figures once they hold still for a second (GTK's and the app's
// start-up work done: icon theme, fonts, menus, deferred writes).
Memory settledMemory(pid_t pid) {
    Memory last = memoryOf(pid);
    int still = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (still < 4 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(250ms);
        const Memory now = memoryOf(pid);
        still = std::abs(now.resident - last.resident) < 0.1 ? still + 1 : 0;
        last = now;
    }
    return last;
}

void report(benchmark::State& state, const Memory& memory) {
    state.counters["VmRSS_MB"] = memory.resident;
    state.counters["RssAnon_MB"] = memory.anonymous;
    state.counters["RssFile_MB"] = memory.file;
}

// The app's top-level windows as the X server shows them, and their close
// request.
class Windows {
public:
    Windows() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        // A window may go between listing and asking about it; Xlib's
        // default handler would end the program for that.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // With no window manager the focus follows the pointer; in a corner
        // it gives no window the focus, which the drop panel would close on
        // losing.
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 0, 0);
        XFlush(display_);
        pid_ = XInternAtom(display_, "_NET_WM_PID", False);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        delete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    }
    ~Windows() {
        if (display_) XCloseDisplay(display_);
    }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    bool available() const { return display_ != nullptr; }

    // The mapped top-level windows of the process.
    std::vector<::Window> shown(pid_t process);

    // Asks each of them to close, as a window manager's close button does.
    void close(const std::vector<::Window>& windows) {
        for (::Window window : windows) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols_;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(delete_);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display_, window, False, NoEventMask, &event);
        }
        XFlush(display_);
    }

private:
    Display* display_;
    Atom pid_ = None;
    Atom protocols_ = None;
    Atom delete_ = None;
};

std::vector<::Window> Windows::shown(pid_t process) {
    std::vector<::Window> windows;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return windows;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display_, children[i], pid_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &value) == Success &&
            value) {
            if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == process) {
                windows.push_back(children[i]);
            }
            XFree(value);
        }
    }
    if (children) XFree(children);
    return windows;
}

// What every run shares: the watcher, the display, a home that a first
// start has filled and the files the drop panel and the alert are sent.
struct Session {
    StandInWatcher watcher;
    Windows windows;
    fs::path home;
    std::string problem;

    static Session& shared() {
        static Session session;
        return session;
    }

    Session() {
        std::string pattern = (fs::temp_directory_path() / "vellquin-bench-XXXXXX").string();
        home = ::mkdtemp(pattern.data());
        if (!watcher.ownsName()) {
            problem = "no session bus, or another tray watcher: run under dbus-run-session";
            return;
        }
        if (!windows.available()) {
            problem = "no display: run under xvfb-run";
            return;
        }
        fs::create_directories(home / "Documents" / "Projects");
        std::ofstream(home / "Documents" / "notes.txt") << "A few notes.\n";
        std::ofstream(home / "damaged.vellquin") << "{ this is not a proposal";
        AppProcess first(VELLQUIN_APP_PATH, home, home / "first.log", {}, asStarted);
        // The introduction shows once, on the first start (when the tray has
        // taken the own icon); later starts show no window.
        if (!first.waitForLog("Vellquin started")) problem = "the app did not start";
        if (problem.empty() && !first.waitForLog("the introduction shows")) problem = "the introduction did not show";
        first.signal(SIGTERM);
        first.waitForExit();
    }
    ~Session() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // A second launch with the arguments; it hands them to the running app.
    void launch(const std::vector<std::string>& arguments) const {
        AppProcess launcher(VELLQUIN_APP_PATH, home, home / "launches.log", arguments, asStarted);
        launcher.waitForExit();
    }

    // Every tray item's menu, as a host reads it before showing it.
    void readMenus() const {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return;
        // An item is listed as its bus name and path; its menu is where its Menu property says.
        auto call = [bus](const std::string& name, const std::string& path, const char* interface,
                          const char* method, GVariant* parameters) {
            return g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), interface, method, parameters,
                                               nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        };
        for (const std::string& item : watcher.items()) {
            const std::size_t slash = item.find('/');
            const std::string name = item.substr(0, slash);
            const std::string path = slash == std::string::npos ? "/StatusNotifierItem" : item.substr(slash);
            GVariant* menu = call(name, path, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
            if (!menu) continue;
            GVariant* boxed = nullptr;
            g_variant_get(menu, "(v)", &boxed);
            const std::string menuPath = g_variant_get_string(boxed, nullptr);
            g_variant_unref(boxed);
            g_variant_unref(menu);
            for (GVariant* reply :
                 {call(name, menuPath, "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0)),
                  call(name, menuPath, "com.canonical.dbusmenu", "GetLayout",
                       g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)))}) {
                if (reply) g_variant_unref(reply);
            }
        }
        g_object_unref(bus);
    }

    // Shows a window through a second launch and closes it again, with
    // any window it brought up (an alert asked from the tray opens over the
    // Manager, which stays when the alert closes); what went wrong, if
    // anything.
    std::string showAndClose(pid_t app, const std::vector<std::string>& arguments) {
        launch(arguments);
        if (!pollUntil([&] { return !windows.shown(app).empty(); }, 20s)) return "no window showed";
        // Drawn, then closed one by one, the one in front first (the
        // server lists them bottom to top).
        std::this_thread::sleep_for(500ms);
        for (int left = 3; left > 0; --left) {
            const std::vector<::Window> shown = windows.shown(app);
            if (shown.empty()) return "";
            const ::Window front = shown.back();
            windows.close({front});
            if (!pollUntil([&] {
                    const std::vector<::Window> now = windows.shown(app);
                    return std::find(now.begin(), now.end(), front) == now.end();
                }, 20s)) {
                break;
            }
        }
        return "the windows did not close";
    }
};

// The app started on the shared home.
std::unique_ptr<AppProcess> idleApp(benchmark::State& state, Session& session, const std::string& log) {
    auto app = std::make_unique<AppProcess>(VELLQUIN_APP_PATH, session.home, session.home / log,
                                            std::vector<std::string>{}, asStarted);
    if (!app->waitForLog("Vellquin started")) {
        state.SkipWithError("the app did not start");
        return nullptr;
    }
    return app;
}

// `environment`: a variable set ("NAME=value") or taken out ("NAME") on
// top of the whole-program tests' environment.
void BM_HelloWorldWindow(benchmark::State& state, const char* environment) {
    Session& session = Session::shared();
    const std::vector<std::string> extra = {environment};
    Memory memory;
    for (auto _ : state) {
        AppProcess hello(VELLQUIN_HELLO_PATH, session.home, session.home / "hello.log", {}, extra);
        if (!hello.waitForLog("hello window shown")) {
            state.SkipWithError("the hello world did not show its window (a display is needed)");
            break;
        }
        memory = settledMemory(hello.pid());
        hello.signal(SIGTERM);
        hello.waitForExit();
    }
    report(state, memory);
}
// Two runs, the second measured: the first fills GL's shader cache, as on a
// computer that has run the program before.
BENCHMARK_CAPTURE(BM_HelloWorldWindow, gtk_defaults, "GSK_RENDERER")->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HelloWorldWindow, cairo, "GSK_RENDERER=cairo")->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HelloWorldWindow, cairo_without_gl, "GDK_DEBUG=gl-disable")
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

void BM_AppIdle(benchmark::State& state) {
    Session& session = Session::shared();
    if (!session.problem.empty()) {
        state.SkipWithError(session.problem.c_str());
        return;
    }
    Memory memory;
    for (auto _ : state) {
        auto app = idleApp(state, session, "idle.log");
        if (!app) break;
        memory = settledMemory(app->pid());
        app->signal(SIGTERM);
        app->waitForExit();
    }
    report(state, memory);
}
BENCHMARK(BM_AppIdle)->Iterations(1)->Unit(benchmark::kSecond);

// Argument: how many times the panel and the alert are shown and closed.
void BM_AppAfterDropPanelAndAlert(benchmark::State& state) {
    Session& session = Session::shared();
    if (!session.problem.empty()) {
        state.SkipWithError(session.problem.c_str());
        return;
    }
    const std::vector<std::string> dropped = {(session.home / "Documents" / "notes.txt").string(),
                                              (session.home / "Documents" / "Projects").string()};
    const std::vector<std::string> document = {(session.home / "damaged.vellquin").string()};
    Memory idle, after;
    for (auto _ : state) {
        auto app = idleApp(state, session, "used.log");
        if (!app) break;
        idle = settledMemory(app->pid());
        std::string failure;
        for (long round = 0; failure.empty() && round < state.range(0); ++round) {
            session.readMenus();
            if (std::string panel = session.showAndClose(app->pid(), dropped); !panel.empty()) {
                failure = "drop panel, round " + std::to_string(round + 1) + ": " + panel;
            } else if (std::string alert = session.showAndClose(app->pid(), document); !alert.empty()) {
                failure = "alert, round " + std::to_string(round + 1) + ": " + alert;
            }
        }
        if (!failure.empty()) {
            std::system(("tail -30 " + (session.home / "used.log").string() + "; tail -10 " + (session.home / "launches.log").string()).c_str());
            state.SkipWithError(failure.c_str());
            break;
        }
        after = settledMemory(app->pid());
        app->signal(SIGTERM);
        app->waitForExit();
    }
    report(state, after);
    state.counters["overIdle_MB"] = after.resident - idle.resident;
}
BENCHMARK(BM_AppAfterDropPanelAndAlert)->Arg(1)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
