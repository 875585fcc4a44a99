#pragma once
// Puts an undecorated window (the panel under a tray icon, the Welcome and
// drop panels) at a point on the screen, on X11 through Xlib on the GDK X11
// surface. Coordinates are the X screen's pixels, as hosts pass them with
// Activate(x, y) and as XQueryPointer reports them.
//
// The window is centred across the point, below it when the point lies in
// the upper half of its monitor (a panel along the top) and above it in the
// lower half (a panel along the bottom), then moved inside the work area of
// the point's monitor, so it opens beside a panel's strip, never over it.
// The work area is _NET_WORKAREA of the current desktop (or the whole
// screen when the window manager sets none) less the strips of the panels
// (X11Panels) along its edges: a window manager leaves a panel shorter than
// its edge out of _NET_WORKAREA.
//
// On Wayland, or with no display, every call does nothing: place() returns
// false and pointer() and workArea() return nothing; there the compositor
// places windows.

#include <functional>
#include <memory>
#include <optional>

namespace Gtk {
class Window;
}

namespace vellquin {

struct X11Placement {
    struct Point {
        int x = 0;
        int y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    // Where a window of the size goes for the point (the rule above).
    static Rect frame(Point at, int width, int height, Rect workArea, Rect screen);

    // The default display is an X11 display.
    static bool isAvailable();
    // The pointer's position on the screen.
    static std::optional<Point> pointer();
    // The current desktop's work area less the panels, else the whole screen.
    static std::optional<Rect> workArea();
    // Moves the window to frame(at, its size, ...) and asks the window
    // manager to keep it above other windows. The window must be shown
    // (present()) first, so that its size is known; false when it is not, or
    // when it is not on X11.
    static bool place(Gtk::Window& window, Point at);
    // Moves the shown window's top-left corner to `origin` as it is, and
    // asks the window manager to keep it above; false as place() is.
    static bool moveAbove(Gtk::Window& window, Point origin);
    // The shown window's top-left corner on the screen; nothing when it is
    // not shown or not on X11.
    static std::optional<Point> origin(Gtk::Window& window);
    // The window's size as the X server has it now: GDK takes a new size in
    // on its next frame, so a size read right after a resize is the old one.
    static std::optional<Rect> serverGeometry(Gtk::Window& window);
    // Moves the shown window's top-left corner to the point, kept inside
    // the work area; false when it is not shown or not on X11.
    static bool moveTo(Gtk::Window& window, Point at);
    // The top-left corner of the shown window's frame (the window
    // manager's decoration around it, from _NET_FRAME_EXTENTS; the window
    // itself without one). What moveFrameTo() takes: a window manager puts
    // the frame, not the window, where a move asks.
    static std::optional<Point> frameOrigin(Gtk::Window& window);
    // Moves the shown window's frame to the point, the whole frame kept
    // inside the work area; false as moveTo() is.
    static bool moveFrameTo(Gtk::Window& window, Point at);
    // The shown window with the window manager's frame around it: what a
    // person sees of it, title bar included; nothing as origin() is.
    static std::optional<Rect> frameRect(Gtk::Window& window);
    // Calls `changed` each time the window manager moves or resizes the
    // shown window or its frame (a person dragging it, or a move asked
    // for), telling whether a pointer button was held then (a drag), for as
    // long as the returned watch is kept; nothing off X11 or while the
    // window has no surface. The window may go first: the watch then hears
    // nothing more.
    static std::shared_ptr<void> watchFrame(Gtk::Window& window, std::function<void(bool byPointer)> changed);
    // Whether a pointer button is held now (a drag under way); nothing off
    // X11.
    static std::optional<bool> buttonHeld();
    // Asks the window manager to keep the shown window above other
    // windows, or to stop; false when it is not shown or not on X11.
    static bool setKeepAbove(Gtk::Window& window, bool on);
    // Presents the window and asks for the keyboard as of now, not as of the
    // last input this program had; present() alone off X11.
    static void presentNow(Gtk::Window& window);
};

} // namespace vellquin
