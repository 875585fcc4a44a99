/*
 * Checks where windows are put relative to a point and a work area. A table covers the pure
 * arithmetic of frame(); the other cases show real GTK windows and read the outcome back over a
 * second X connection. That connection also plays the desktop's part by writing the work area and
 * current desktop on the root window. The two connections are served independently, so writes end
 * in XSync and window positions are awaited with iterateUntil.
 */
#include "Platform/X11Placement.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <ostream>
#include <vector>

// Xlib last: its macros (None, Status, Bool) break C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {
// googletest finds these by argument-dependent lookup, so they stand in the namespace of the types
// and not in the test's unnamed one. Without them a failed comparison would print raw bytes.
void PrintTo(const X11Placement::Point& point, std::ostream* out) { *out << "(" << point.x << ", " << point.y << ")"; }
void PrintTo(const X11Placement::Rect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ") " << rect.width << "x" << rect.height;
}
} // namespace vellquin

using namespace vellquin;
using namespace vellquin::testing;
using Point = X11Placement::Point;
using Rect = X11Placement::Rect;

TEST(X11Placement, FrameFollowsThePanelAndStaysInTheWorkArea) {
    const Rect screen{0, 0, 1280, 1024};
    const Rect belowTopPanel{0, 30, 1280, 994};
    const Rect aboveBottomPanel{0, 0, 1280, 990};
    struct Row {
        const char* name;
        Point at;
        int width;
        int height;
        Rect workArea;
        Rect expected;
    };
    // Across, the frame is centred and then clamped: at x 1270 with width 200 the left edge would
    // be 1170, and the work area allows 1280 - 200 = 1080. Down, a point in the upper half puts
    // the top edge at the point, so 12 becomes 30, the area's top. In the lower half the bottom
    // edge goes there: 1010 - 100 = 910, clamped to 990 - 100 = 890. When the window is larger
    // than the area, the left and top edges win.
    const Row rows[] = {
        {"centred under a point in a top panel, off the panel", {600, 12}, 200, 100, belowTopPanel, {500, 30, 200, 100}},
        {"below a point already inside the work area", {600, 300}, 200, 100, belowTopPanel, {500, 300, 200, 100}},
        {"kept off the right edge", {1270, 12}, 200, 100, belowTopPanel, {1080, 30, 200, 100}},
        {"kept off the left edge", {20, 12}, 200, 100, belowTopPanel, {0, 30, 200, 100}},
        {"above a point in a bottom panel", {600, 1010}, 200, 100, aboveBottomPanel, {500, 890, 200, 100}},
        {"above a point just below the middle", {600, 600}, 200, 100, aboveBottomPanel, {500, 500, 200, 100}},
        {"taller than the work area: top-left inside it", {600, 12}, 1400, 1200, belowTopPanel, {0, 30, 1400, 1200}},
        {"a side panel's work area", {5, 500}, 200, 100, {48, 0, 1232, 1024}, {48, 500, 200, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(X11Placement::frame(row.at, row.width, row.height, row.workArea, screen), row.expected);
    }
}

namespace {

// A second connection to the X server, as the window manager or a panel
// would have: it sets the work area, moves the pointer and watches the root.
class X11PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
        ASSERT_TRUE(X11Placement::isAvailable());
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
        screen = {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
    }
    void TearDown() override {
        // googletest runs TearDown even after a fatal failure in SetUp, when there may be no
        // connection yet.
        if (!display) return;
        // Root properties stay on the server after the connection that set them closes, so the
        // next case would inherit this work area.
        XDeleteProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False));
        XDeleteProperty(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False));
        XCloseDisplay(display);
    }

    void setCardinals(const char* name, const std::vector<long>& values) {
        // For format 32 Xlib takes an array of long, even where long has 64 bits, and a count of
        // elements, not bytes.
        XChangeProperty(display, root, XInternAtom(display, name, False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
        XSync(display, False);
    }
    // Where the window's top-left corner is on the screen, as the server has it.
    Point positionOf(Gtk::Window& window) {
        Window xid = gdk_x11_surface_get_xid(window.get_surface()->gobj());
        int x = 0;
        int y = 0;
        Window child = 0;
        // Translating the window's own (0, 0) to the root gives screen coordinates whatever its
        // parent is; the attributes' x and y would be relative to the parent.
        XTranslateCoordinates(display, xid, root, 0, 0, &x, &y, &child);
        return {x, y};
    }
    // Only width and height mean anything here; the position is left at zero.
    Rect sizeOf(Gtk::Window& window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, gdk_x11_surface_get_xid(window.get_surface()->gobj()), &attributes);
        return {0, 0, attributes.width, attributes.height};
    }
    std::unique_ptr<Gtk::Window> shownWindow() {
        auto window = std::make_unique<Gtk::Window>();
        window->set_decorated(false);
        window->set_default_size(200, 100);
        window->present();
        // Callers work out their expected corners from the size the server reports, so the window
        // must be mapped and have a real width first.
        EXPECT_TRUE(iterateUntil([&] { return window->get_mapped() && sizeOf(*window).width > 1; }));
        return window;
    }

    Display* display = nullptr;
    Window root = 0;
    Rect screen;
};

} // namespace

TEST_F(X11PlacementTest, PointerIsWhereTheServerHasIt) {
    // With None as the source window the move is unconditional, and with the root as destination
    // the numbers are screen coordinates.
    XWarpPointer(display, None, root, 0, 0, 0, 0, 321, 123);
    XSync(display, False);
    EXPECT_EQ(X11Placement::pointer(), (Point{321, 123}));
}

TEST_F(X11PlacementTest, WorkAreaIsTheCurrentDesktopsOrTheScreen) {
    EXPECT_EQ(X11Placement::workArea(), screen);
    // The property lists x, y, width and height for each desktop in turn, here for two. With no
    // current desktop set the first four count; desktop 1 takes values 4 to 7; desktop 5 would
    // need 24 values where there are 8, so the whole screen is the answer.
    setCardinals("_NET_WORKAREA", {0, 30, screen.width, screen.height - 30, 0, 0, screen.width, screen.height - 40});
    EXPECT_EQ(X11Placement::workArea(), (Rect{0, 30, screen.width, screen.height - 30}));
    setCardinals("_NET_CURRENT_DESKTOP", {1});
    EXPECT_EQ(X11Placement::workArea(), (Rect{0, 0, screen.width, screen.height - 40}));
    setCardinals("_NET_CURRENT_DESKTOP", {5}); // a desktop the work area does not list
    EXPECT_EQ(X11Placement::workArea(), screen);
}

TEST_F(X11PlacementTest, AShownWindowLandsAtThePointInsideTheWorkArea) {
    setCardinals("_NET_WORKAREA", {0, 30, screen.width, screen.height - 30});
    auto window = shownWindow();
    const Rect size = sizeOf(*window);
    struct Row {
        const char* name;
        Point at;
        Point expected;
    };
    // For a window 200 wide, the first row's left edge would be 110 from the screen's right side
    // and is pushed back to 200 from it. The second row's point is in the lower half, so the
    // window's bottom edge meets it.
    const Row rows[] = {
        {"under a top panel, clamped right", {screen.width - 10, 10}, {screen.width - size.width, 30}},
        {"in the lower half: above the point", {400, screen.height - 5}, {400 - size.width / 2, screen.height - 5 - size.height}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(X11Placement::place(*window, row.at));
        EXPECT_TRUE(iterateUntil([&] { return positionOf(*window) == row.expected; }, waitLimit));
        // Repeats the awaited condition so that a timeout prints both points.
        EXPECT_EQ(positionOf(*window), row.expected);
    }
}

TEST_F(X11PlacementTest, AWindowMovedToACornerIsFoundThere) {
    setCardinals("_NET_WORKAREA", {0, 30, screen.width, screen.height - 30});
    auto window = shownWindow();
    const Rect size = sizeOf(*window);
    struct Row {
        const char* name;
        Point to;
        Point expected;
    };
    // Here the point is the wanted top-left corner itself: nothing is centred on it, and only the
    // clamp to the work area can change it.
    const Row rows[] = {
        {"inside the work area", {120, 200}, {120, 200}},
        {"above it: moved down into it", {50, 0}, {50, 30}},
        {"past the right edge: kept inside", {screen.width, 200}, {screen.width - size.width, 200}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(X11Placement::moveTo(*window, row.to));
        EXPECT_TRUE(iterateUntil([&] { return positionOf(*window) == row.expected; }, waitLimit));
        EXPECT_EQ(X11Placement::origin(*window), row.expected);
    }
}

TEST_F(X11PlacementTest, PlacingAsksTheWindowManagerToKeepTheWindowAbove) {
    // Must come before place(): the server does not deliver earlier events to a later selection.
    // State requests are sent to the root window, where any client selecting this mask receives
    // them as well.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    auto window = shownWindow();
    const Window xid = gdk_x11_surface_get_xid(window->get_surface()->gobj());
    ASSERT_TRUE(X11Placement::place(*window, {100, 100}));

    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    bool asked = false;
    iterateUntil([&] {
        // The root also reports windows being created, mapped and moved, so the queue is drained
        // and filtered. XPending does not block, which keeps the main loop turning between checks.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == xid && event.xclient.message_type == state) {
                // In a _NET_WM_STATE message the first value is the action, 1 meaning add, and the
                // second is the state to change.
                asked = event.xclient.data.l[0] == 1 && static_cast<Atom>(event.xclient.data.l[1]) == above;
            }
        }
        return asked;
    }, waitLimit);
    EXPECT_TRUE(asked);
}

TEST_F(X11PlacementTest, AWindowNotShownIsLeftAlone) {
    // Kept for the run: GTK 4.8 tears a realized window destroyed unseen
    // down only in part, and the next window shown in the process crashed.
    static Gtk::Window& window = *new Gtk::Window();
    EXPECT_FALSE(X11Placement::place(window, {10, 10}));
    // Realizing gives the window its surface without mapping it, so the calls below cover a window
    // that exists but is not shown; the one above had no surface at all.
    gtk_widget_realize(GTK_WIDGET(window.gobj()));
    EXPECT_FALSE(X11Placement::place(window, {10, 10}));
    EXPECT_FALSE(X11Placement::moveTo(window, {10, 10}));
    EXPECT_EQ(X11Placement::origin(window), std::nullopt);
}
