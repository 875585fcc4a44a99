// The panels X11 tells of: the strips of struts and of a work area as
// tables, and a real xfce4-panel under xfwm4 on an X server of the case's
// own, along the top and along the bottom.
#include "Platform/X11Panels.hpp"

#include "Platform/X11Placement.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/TemporaryFolder.hpp"
#include "support/MainLoopWait.hpp"

#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib last: its macros (None, Status, Bool) break C++ headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

#include "Platform/X11Properties.hpp"

extern char** environ;

namespace vellquin {
void PrintTo(const X11Panels::Panel& panel, std::ostream* out) {
    *out << static_cast<int>(panel.edge) << " (" << panel.rect.x << ", " << panel.rect.y << ") " << panel.rect.width
         << "x" << panel.rect.height;
}
} // namespace vellquin

using namespace vellquin;
using Edge = X11Panels::Edge;
using Panels = std::vector<X11Panels::Panel>;

namespace {

const X11Placement::Rect screen{0, 0, 1280, 800};

TEST(X11Panels, StrutsAndWorkAreasGiveTheirStrips) {
    struct Row {
        const char* name;
        std::array<long, 12> strut;
        Panels panels;
    };
    const Row rows[] = {
        {"a top panel across the screen", {0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0}, {{Edge::top, {0, 0, 1280, 30}}}},
        {"a bottom panel on the right half", {0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 640, 1279},
         {{Edge::bottom, {640, 772, 640, 28}}}},
        {"a left and a right one", {48, 40, 0, 0, 0, 799, 100, 499, 0, 0, 0, 0},
         {{Edge::left, {0, 0, 48, 800}}, {Edge::right, {1240, 100, 40, 400}}}},
        {"no reserved room", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1279, 0, 1279}, {}},
        {"an empty span", {0, 0, 30, 0, 0, 0, 0, 0, 5, 4, 0, 0}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(X11Panels::fromStrut(row.strut, screen), row.panels);
    }
    EXPECT_EQ(X11Panels::fromWorkArea({0, 30, 1280, 742}, screen),
              (Panels{{Edge::top, {0, 0, 1280, 30}}, {Edge::bottom, {0, 772, 1280, 28}}}));
    EXPECT_EQ(X11Panels::fromWorkArea({48, 0, 1232, 800}, screen), (Panels{{Edge::left, {0, 0, 48, 800}}}));
    EXPECT_TRUE(X11Panels::fromWorkArea(screen, screen).empty());
    EXPECT_TRUE(X11Panels::fromWorkArea({0, 0, 0, 0}, screen).empty());
}

TEST(X11Panels, TheWorkAreaLeavesOutEachPanelAlongItsWholeEdge) {
    struct Row {
        const char* name;
        Panels panels;
        X11Placement::Rect area;
    };
    const Row rows[] = {
        {"none", {}, screen},
        {"half a top edge", {{Edge::top, {320, 0, 640, 30}}}, {0, 30, 1280, 770}},
        {"a bottom and a left one", {{Edge::bottom, {0, 772, 1280, 28}}, {Edge::left, {0, 100, 48, 300}}},
         {48, 0, 1232, 772}},
        {"a right one on another monitor", {{Edge::right, {1300, 0, 40, 800}}}, screen},
        {"one that would leave nothing", {{Edge::top, {0, 0, 1280, 900}}}, screen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const X11Placement::Rect area = X11Panels::clearOf(screen, row.panels);
        EXPECT_EQ(area, row.area) << area.x << "," << area.y << " " << area.width << "x" << area.height;
    }
}

// The tray's own window is where it tells, only while it is a shown window
// that draws: the owner of the tray selection, on the case's display.
TEST(X11Panels, TheTraysAreaIsItsShownWindow) {
    const char* name = std::getenv("DISPLAY");
    ASSERT_NE(name, nullptr) << "no display: run under xvfb-run";
    Display* display = XOpenDisplay(name);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    const Atom selection =
        XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display))).c_str(), False);
    auto await = [&](Window window, int type) {
        XEvent event;
        XWindowEvent(display, window, StructureNotifyMask, &event);
        while (event.type != type) XWindowEvent(display, window, StructureNotifyMask, &event);
    };
    EXPECT_EQ(X11Panels::trayAreaOnDisplay(name), std::nullopt) << "nobody owns it";

    const Window tray = XCreateSimpleWindow(display, root, 900, 0, 60, 24, 0, 0, 0);
    XSelectInput(display, tray, StructureNotifyMask);
    XSetSelectionOwner(display, selection, tray, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(X11Panels::trayAreaOnDisplay(name), std::nullopt) << "not shown yet";
    XMapWindow(display, tray);
    await(tray, MapNotify);
    XSync(display, False);
    EXPECT_EQ(X11Panels::trayAreaOnDisplay(name), (X11Placement::Rect{900, 0, 60, 24}));
    XUnmapWindow(display, tray);
    await(tray, UnmapNotify);
    XSync(display, False);
    EXPECT_EQ(X11Panels::trayAreaOnDisplay(name), std::nullopt) << "hidden again";
    XDestroyWindow(display, tray);

    // A tray that owns the selection through a window that draws nothing.
    XSetWindowAttributes none{};
    const Window hidden = XCreateWindow(display, root, -100, -100, 10, 10, 0, 0, InputOnly, CopyFromParent, 0, &none);
    XSelectInput(display, hidden, StructureNotifyMask);
    XSetSelectionOwner(display, selection, hidden, CurrentTime);
    XMapWindow(display, hidden);
    await(hidden, MapNotify);
    XSync(display, False);
    EXPECT_EQ(X11Panels::trayAreaOnDisplay(name), std::nullopt) << "input only";
    XDestroyWindow(display, hidden);
    XCloseDisplay(display);
}

// A process group of the case's own, ended at the end of the case.
class Spawned {
public:
    Spawned(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            std::optional<int> displayFd = std::nullopt) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (displayFd) posix_spawn_file_actions_adddup2(&actions, *displayFd, 3);
        // Not the case's output: ctest waits for every holder of that pipe,
        // and a daemon the desktop's bus starts may outlive the group.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<char*> argv;
        for (const std::string& each : command) argv.push_back(const_cast<char*>(each.c_str()));
        argv.push_back(nullptr);
        // The given variables replace the inherited ones of the same name:
        // with both, which one a program reads depends on how it looks.
        std::vector<std::string> env;
        for (char** each = environ; *each; ++each) {
            const std::string inherited = *each;
            const std::string name = inherited.substr(0, inherited.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                             [&](const std::string& given) { return given.starts_with(name); })) {
                env.push_back(inherited);
            }
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (std::string& each : env) envp.push_back(each.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A group that does not end on SIGTERM within a few seconds is killed:
    // a case must not wait for ever on a desktop that hangs at its end.
    ~Spawned() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(-pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            poll(nullptr, 0, 20);
        }
        kill(-pid_, SIGKILL); // what is left of the group
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

std::string panelConfig(int position, int length) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=)" +
           std::to_string(position) + R"(;x=0;y=0"/>
      <property name="length" type="uint" value=")" +
           std::to_string(length) + R"("/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";
}

// An X server of the case's own, with xfwm4 and xfce4-panel on it under a
// session bus of their own; the panel's position as xfce4-panel numbers it.
class XfcePanelTest : public ::testing::Test {
public:
    // 11: along the top, 12: along the bottom; `length` in per cent of the
    // edge.
    Panels panelsWith(int position, int length = 100) {
        for (const char* program : {"Xvfb", "xfwm4", "xfce4-panel", "dbus-run-session"}) {
            const std::string found = "command -v " + std::string(program) + " >/dev/null";
            if (std::system(found.c_str()) != 0) ADD_FAILURE() << program << " is missing: scripts/setup.sh --tests";
        }
        if (HasFailure()) return {};
        const std::filesystem::path channels = folder / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
        std::filesystem::create_directories(channels);
        std::ofstream(channels / "xfce4-panel.xml") << panelConfig(position, length);

        int pipeFds[2];
        // Only the server holds the writing end: the read ends when it
        // writes its number or exits, whatever the machine's load.
        EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        server_ = std::make_unique<Spawned>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            std::vector<std::string>{}, pipeFds[1]);
        close(pipeFds[1]);
        const std::string display = readDisplay(pipeFds[0]);
        displayName_ = display;
        close(pipeFds[0]);
        if (!server_->started() || display.empty()) {
            ADD_FAILURE() << "the X server did not start";
            return {};
        }
        const std::string home = (folder / "home").string();
        std::filesystem::create_directories(home);
        desktop_ = std::make_unique<Spawned>(
            std::vector<std::string>{"dbus-run-session", "--", "sh", "-c", "xfwm4 & exec xfce4-panel"},
            std::vector<std::string>{"DISPLAY=" + display, "HOME=" + home,
                                     "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                     "XDG_CACHE_HOME=" + (folder / "cache").string(),
                                     "XDG_DATA_HOME=" + (folder / "data").string(), "XDG_CURRENT_DESKTOP=XFCE",
                                     // The system's icons and settings schemas, not the run's private
                                     // tree: without an icon theme xfwm4 aborts (libwnck finds no
                                     // default icon) as it takes in a window, seconds into the case,
                                     // and the panel's strut goes with it.
                                     "XDG_DATA_DIRS=/usr/local/share:/usr/share"});
        // The panel is there once the window manager lists it or changes
        // the work area for its strut: both are changes of the root's
        // properties, each of which asks again.
        Display* watch = XOpenDisplay(display.c_str());
        if (watch == nullptr) {
            ADD_FAILURE() << "no connection to " << display;
            return {};
        }
        XSelectInput(watch, DefaultRootWindow(watch), PropertyChangeMask | StructureNotifyMask);
        XSync(watch, False);
        // The panel is settled once its tray has taken the tray selection:
        // before that, while its plugins load, it sets its strut and takes
        // it away again. The desktop is settled once the window manager has
        // taken the strut in as well, which on a loaded machine comes
        // seconds later: until its work area leaves the strip out, it puts
        // new windows over the strip. Starting a desktop takes what the
        // machine gives it: the case's own timeout bounds the wait.
        const Atom tray = XInternAtom(watch, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(watch))).c_str(), False);
        auto settled = [&] {
            const Window root = DefaultRootWindow(watch);
            const std::vector<long> area = X11Properties::longs(watch, root, "_NET_WORKAREA", XA_CARDINAL);
            const std::vector<long> desktop = X11Properties::longs(watch, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
            const std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]) * 4;
            const long screen = static_cast<long>(DisplayWidth(watch, DefaultScreen(watch))) *
                                DisplayHeight(watch, DefaultScreen(watch));
            const bool strutTaken = area.size() >= index + 4 && area[index + 2] * area[index + 3] < screen;
            return XGetSelectionOwner(watch, tray) != 0 && strutTaken;
        };
        Panels panels = settled() ? X11Panels::onDisplay(display) : Panels{};
        while (panels.empty()) {
            if (XPending(watch) == 0) {
                pollfd waiting{ConnectionNumber(watch), POLLIN, 0};
                if (poll(&waiting, 1, -1) <= 0) continue;
            }
            while (XPending(watch) > 0) {
                XEvent event;
                XNextEvent(watch, &event);
            }
            if (settled()) panels = X11Panels::onDisplay(display);
        }
        XCloseDisplay(watch);
        return panels;
    }

    // The number the server writes once it takes connections; nothing
    // when it exits first.
    std::string readDisplay(int fd) {
        std::string number;
        for (;;) {
            char c = 0;
            const ssize_t got = read(fd, &c, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got != 1) return {};
            if (c == '\n') return ":" + number;
            number += c;
        }
    }

    vellquin::testing::TemporaryFolder folder;
    // The desktop ends before its server.
    std::unique_ptr<Spawned> server_;
    std::unique_ptr<Spawned> desktop_;
    std::string displayName_;

    void TearDown() override {
        desktop_.reset();
        server_.reset();
    }
};

TEST_F(XfcePanelTest, APanelAlongTheTopIsThere) {
    const Panels panels = panelsWith(11);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].edge, Edge::top);
    EXPECT_EQ(panels[0].rect.y, 0);
    EXPECT_GT(panels[0].rect.height, 20);
    EXPECT_LT(panels[0].rect.height, 60);
    EXPECT_EQ(panels[0].rect.x + panels[0].rect.width, 1280);
}

TEST_F(XfcePanelTest, APanelAlongTheBottomIsThere) {
    const Panels panels = panelsWith(12);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].edge, Edge::bottom);
    EXPECT_EQ(panels[0].rect.y + panels[0].rect.height, 800);
    EXPECT_GT(panels[0].rect.height, 20);
    EXPECT_LT(panels[0].rect.height, 60);
    EXPECT_EQ(panels[0].rect.x + panels[0].rect.width, 1280);
}

// Whether the window manager has mapped the shown window (a window
// manager maps a window itself once it has taken it in and placed it).
bool managed(Gtk::Window& window) {
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (surface == nullptr) return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                                gdk_x11_surface_get_xid(surface), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The app's panel (an undecorated window put at the point where the tray
// icon was clicked) opens beside the panel's strip, never over it. The
// panel is half the screen's width, which xfwm4 leaves out of the work area.
void opensBesideTheStrip(const Panels& panels, const std::string& displayName) {
    ASSERT_TRUE(vellquin::testing::gtkReady());
    ASSERT_EQ(panels.size(), 1u);
    const X11Placement::Rect strip = panels[0].rect;
    const bool top = panels[0].edge == Edge::top;
    GdkDisplay* display = gdk_display_open(displayName.c_str());
    ASSERT_NE(display, nullptr);
    {
        // As the app shows it: presented, then placed at once (or once laid
        // out), and again at each change of its size, as the app's panels
        // are: the size X has at first may not be the one laid out (seen
        // 225 high for 240 on a loaded machine).
        Gtk::Window panel;
        gtk_window_set_display(panel.gobj(), display);
        panel.set_decorated(false);
        panel.set_default_size(320, 240);
        panel.present();
        // The click lands on a tray icon at the panel's end.
        const X11Placement::Point click{strip.x + strip.width - 12, strip.y + strip.height / 2};
        sigc::connection resized = panel.get_surface()->signal_layout().connect(
            [&panel, click](int, int) { X11Placement::place(panel, click); });
        if (!X11Placement::place(panel, click)) {
            ASSERT_TRUE(vellquin::testing::iterateUntil([&] { return X11Placement::origin(panel).has_value(); }));
            ASSERT_TRUE(X11Placement::place(panel, click));
        }
        std::optional<X11Placement::Point> at;
        int height = 0;
        auto beside = [&] {
            at = X11Placement::origin(panel);
            height = gdk_surface_get_height(panel.get_surface()->gobj());
            return managed(panel) && at && (top ? at->y == strip.y + strip.height : at->y + height == strip.y);
        };
        // The window manager takes it in when the machine lets it: each of
        // its moves wakes the loop, and the case's own timeout bounds the
        // wait.
        EXPECT_TRUE(vellquin::testing::iterateUntil(beside, vellquin::testing::noDeadline))
            << "strip " << strip.y << "+" << strip.height << ", panel at " << (at ? at->y : -1) << " height "
            << height;
        resized.disconnect();
    }
    gdk_display_close(display);
}

// A window moved to the screen's corner on the panel's side, as a new
// window is (presented, then moved at once), stays inside the work area
// once the window manager has taken it in.
void opensInsideTheWorkArea(const Panels& panels, const std::string& displayName) {
    ASSERT_TRUE(vellquin::testing::gtkReady());
    ASSERT_EQ(panels.size(), 1u);
    const X11Placement::Rect strip = panels[0].rect;
    const bool top = panels[0].edge == Edge::top;
    GdkDisplay* display = gdk_display_open(displayName.c_str());
    ASSERT_NE(display, nullptr);
    {
        Gtk::Window window;
        gtk_window_set_display(window.gobj(), display);
        window.set_default_size(400, 300);
        window.present();
        ASSERT_TRUE(X11Placement::moveTo(window, {0, top ? 0 : 800}));
        std::optional<X11Placement::Point> at;
        int height = 0;
        auto inside = [&] {
            at = X11Placement::origin(window);
            height = gdk_surface_get_height(window.get_surface()->gobj());
            return managed(window) && at && (top ? at->y >= strip.y + strip.height : at->y + height <= strip.y);
        };
        EXPECT_TRUE(vellquin::testing::iterateUntil(inside, vellquin::testing::noDeadline))
            << "strip " << strip.y << "+" << strip.height << ", window at " << (at ? at->y : -1) << " height "
            << height;
    }
    gdk_display_close(display);
}

TEST_F(XfcePanelTest, ThePanelOpensBelowAStripAlongTheTop) {
    opensBesideTheStrip(panelsWith(11, 50), displayName_);
}

TEST_F(XfcePanelTest, ThePanelOpensAboveAStripAlongTheBottom) {
    opensBesideTheStrip(panelsWith(12, 50), displayName_);
}

TEST_F(XfcePanelTest, AWindowOpensUnderAStripAlongTheTop) {
    opensInsideTheWorkArea(panelsWith(11, 50), displayName_);
}

TEST_F(XfcePanelTest, AWindowOpensOverAStripAlongTheBottom) {
    opensInsideTheWorkArea(panelsWith(12, 50), displayName_);
}

} // namespace
