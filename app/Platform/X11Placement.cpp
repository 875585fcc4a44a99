#include "Platform/X11Placement.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Platform/X11Panels.hpp"
#include "Platform/X11PointerTarget.hpp"

#include <gtkmm/window.h>

// Xlib after gtkmm: its macros (Status, None, Bool) would break gtkmm's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include "Platform/X11Properties.hpp"

#include <algorithm>
#include <functional>

namespace vellquin {

namespace {

Display* xDisplay(GdkDisplay* display) {
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

// Where the pointer is on the root window and which buttons and modifiers
// are held; nothing while it is on another screen.
struct PointerState {
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
};
std::optional<PointerState> pointerState(Display* display) {
    Window root = 0;
    Window child = 0;
    PointerState state;
    int windowX = 0;
    int windowY = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &state.x, &state.y, &windowX, &windowY,
                       &state.mask)) {
        return std::nullopt;
    }
    return state;
}

// A CARDINAL[] property of a window; empty when it is not set.
std::vector<long> cardinals(Display* display, Window window, const char* name) {
    return X11Properties::longs(display, window, name, XA_CARDINAL);
}

X11Placement::Rect screenOf(Display* display) {
    const int screen = DefaultScreen(display);
    return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

X11Placement::Rect windowManagerArea(Display* display) {
    const Window root = DefaultRootWindow(display);
    const std::vector<long> desktop = cardinals(display, root, "_NET_CURRENT_DESKTOP");
    const std::vector<long> areas = cardinals(display, root, "_NET_WORKAREA");
    const std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
    if (areas.size() >= (index + 1) * 4 && areas[index * 4 + 2] > 0 && areas[index * 4 + 3] > 0) {
        return {static_cast<int>(areas[index * 4]), static_cast<int>(areas[index * 4 + 1]),
                static_cast<int>(areas[index * 4 + 2]), static_cast<int>(areas[index * 4 + 3])};
    }
    return screenOf(display);
}

// The work area less the panels' edges: a panel shorter than its edge is
// left out of the window manager's work area.
X11Placement::Rect workAreaOf(GdkDisplay* gdkDisplay) {
    Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
    return X11Panels::clearOf(windowManagerArea(display), X11Panels::on(gdkDisplay));
}

// The monitor the point is on; nothing when none holds it.
std::optional<X11Placement::Rect> monitorAt(GdkDisplay* display, X11Placement::Point at) {
    GListModel* monitors = gdk_display_get_monitors(display);
    std::optional<X11Placement::Rect> found;
    for (guint i = 0; i < g_list_model_get_n_items(monitors) && !found; ++i) {
        GObjectPtr<GdkMonitor> monitor(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i)));
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor.get(), &geometry);
        const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor.get()));
        const X11Placement::Rect rect{geometry.x * scale, geometry.y * scale, geometry.width * scale,
                                      geometry.height * scale};
        if (at.x >= rect.x && at.x < rect.x + rect.width && at.y >= rect.y && at.y < rect.y + rect.height) {
            found = rect;
        }
    }
    return found;
}

X11Placement::Rect intersection(X11Placement::Rect a, X11Placement::Rect b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return a;
    return {left, top, right - left, bottom - top};
}

} // namespace

X11Placement::Rect X11Placement::frame(Point at, int width, int height, Rect workArea, Rect screen) {
    int x = at.x - width / 2;
    int y = at.y < screen.y + screen.height / 2 ? at.y : at.y - height;
    // The far edges first, so a window larger than the work area keeps its
    // top-left corner inside it.
    x = std::max(std::min(x, workArea.x + workArea.width - width), workArea.x);
    y = std::max(std::min(y, workArea.y + workArea.height - height), workArea.y);
    return {x, y, width, height};
}

bool X11Placement::isAvailable() { return xDisplay(gdk_display_get_default()) != nullptr; }

std::optional<X11Placement::Point> X11Placement::pointer() {
    Display* display = xDisplay(gdk_display_get_default());
    if (display == nullptr) return std::nullopt;
    const std::optional<PointerState> state = pointerState(display);
    if (!state) return std::nullopt; // on another screen
    return Point{state->x, state->y};
}

std::optional<X11Placement::Rect> X11Placement::workArea() {
    GdkDisplay* display = gdk_display_get_default();
    if (xDisplay(display) == nullptr) return std::nullopt;
    return workAreaOf(display);
}

namespace {

// Asks the window manager to keep the window above others, or to stop.
void askKeptAbove(Display* display, Window xid, bool on) {
    XEvent above{};
    above.xclient.type = ClientMessage;
    above.xclient.window = xid;
    above.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    above.xclient.format = 32;
    above.xclient.data.l[0] = on ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    above.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    above.xclient.data.l[2] = 0;
    above.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &above);
}

// Moves the shown window to where `target` puts it for its size and, with
// `keepAbove`, asks the window manager to keep it above.
bool moveShownWindow(Gtk::Window& window, bool keepAbove,
                     const std::function<X11Placement::Point(int, int, GdkDisplay*)>& target) {
    GdkDisplay* gdkDisplay = window.get_display()->gobj();
    Display* display = xDisplay(gdkDisplay);
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (display == nullptr || surface == nullptr || !GDK_IS_X11_SURFACE(surface) || !window.get_visible()) return false;
    const Window xid = gdk_x11_surface_get_xid(surface);

    // A window gone under us must not reach Xlib's default handler, which exits.
    gdk_x11_display_error_trap_push(gdkDisplay);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display, xid, &attributes) != 0;
    // Placed for the size GTK is giving it, not the one X has yet: a new
    // window is 1 by 1 until GTK's resize lands, and one placed at the work
    // area's far edge for that size is held there by the window manager at
    // a height of one pixel.
    int width = attributes.width;
    int height = attributes.height;
    if (width <= 1 || height <= 1) {
        int defaultWidth = 0;
        int defaultHeight = 0;
        window.get_default_size(defaultWidth, defaultHeight);
        width = std::max({width, defaultWidth, window.get_width()});
        height = std::max({height, defaultHeight, window.get_height()});
    }
    // A window in view that is moved is followed too, until it is there
    // (X11PointerTarget).
    bool movedInView = false;
    if (known) {
        const X11Placement::Point origin = target(width, height, gdkDisplay);
        if (attributes.map_state == IsViewable) {
            int x = 0;
            int y = 0;
            Window child = 0;
            movedInView = XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0 &&
                          (x != origin.x || y != origin.y);
        }
        XMoveWindow(display, xid, origin.x, origin.y);
    }
    if (known && keepAbove) askKeptAbove(display, xid, true);
    if (known) XFlush(display);
    const bool moved = gdk_x11_display_error_trap_pop(gdkDisplay) == 0 && known;
    // Not mapped yet: the window manager places a window it maps as it
    // likes (xfwm4 at the screen's corner, over a panel), and the window may
    // not have taken its size yet. Once the window manager has mapped it and
    // it has its size (it can be mapped while still 1 by 1), it is moved
    // again for the size it then has.
    if (moved && (attributes.map_state == IsUnmapped || movedInView)) {
        struct Again {
            std::function<X11Placement::Point(int, int, GdkDisplay*)> target;
            Window xid = 0;
            int width = 0;
            int height = 0;
            gulong handler = 0;
            bool mapped = false;
            int moves = 0;
            // Weak: the window, to renew the pointer's target once placed.
            GtkWindow* window = nullptr;
        };
        auto* again = new Again{target, xid, width, height};
        again->mapped = movedInView;
        again->window = window.gobj();
        g_object_add_weak_pointer(G_OBJECT(again->window), reinterpret_cast<gpointer*>(&again->window));
        again->handler = g_signal_connect_data(
            gdkDisplay, "xevent",
            G_CALLBACK(+[](GdkX11Display* x11Display, gpointer event, gpointer data) -> gboolean {
                auto* again = static_cast<Again*>(data);
                const XEvent* xevent = static_cast<const XEvent*>(event);
                if (xevent->type == DestroyNotify && xevent->xdestroywindow.window == again->xid) {
                    g_signal_handler_disconnect(x11Display, again->handler);
                    return FALSE;
                }
                if (xevent->type == MapNotify && xevent->xmap.window == again->xid) again->mapped = true;
                const bool resized = xevent->type == ConfigureNotify && xevent->xconfigure.window == again->xid;
                const bool mappedNow = xevent->type == MapNotify && xevent->xmap.window == again->xid;
                if (!again->mapped || !(mappedNow || resized)) return FALSE;
                GdkDisplay* gdkDisplay = GDK_DISPLAY(x11Display);
                Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
                gdk_x11_display_error_trap_push(gdkDisplay);
                XWindowAttributes now{};
                const bool known = XGetWindowAttributes(display, again->xid, &now) != 0;
                // Until GTK's size lands, the size it is giving the window
                // stands in for it; the window is placed for each, and let
                // be once placed for the size it has.
                const bool grown = now.width > 1 && now.height > 1;
                const int width = grown ? now.width : again->width;
                const int height = grown ? now.height : again->height;
                bool placed = !known || width <= 1 || height <= 1;
                if (!placed) {
                    const X11Placement::Point origin = again->target(width, height, gdkDisplay);
                    int x = 0;
                    int y = 0;
                    Window child = 0;
                    const bool there = XTranslateCoordinates(display, again->xid, DefaultRootWindow(display), 0, 0, &x,
                                                             &y, &child) != 0 &&
                                       x == origin.x && y == origin.y;
                    if (!there) {
                        XMoveWindow(display, again->xid, origin.x, origin.y);
                        XFlush(display);
                    }
                    // A window manager that will not have it there must not
                    // be asked for ever.
                    placed = (grown && there) || ++again->moves > 8;
                }
                gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
                if (placed) {
                    // Moved under a pointer that may rest: GTK still holds
                    // what was under it where the window first mapped.
                    if (again->window) X11PointerTarget::renew(again->window);
                    g_signal_handler_disconnect(x11Display, again->handler);
                }
                return FALSE;
            }),
            again,
            [](gpointer data, GClosure*) {
                auto* again = static_cast<Again*>(data);
                if (again->window) g_object_remove_weak_pointer(G_OBJECT(again->window), reinterpret_cast<gpointer*>(&again->window));
                delete again;
            },
            GConnectFlags(0));
    }
    return moved;
}

} // namespace

bool X11Placement::place(Gtk::Window& window, Point at) {
    return moveShownWindow(window, true, [at](int width, int height, GdkDisplay* display) {
        Rect area = workAreaOf(display);
        Rect screen = screenOf(gdk_x11_display_get_xdisplay(display));
        if (std::optional<Rect> monitor = monitorAt(display, at)) {
            area = intersection(area, *monitor);
            screen = *monitor;
        }
        const Rect target = frame(at, width, height, area, screen);
        return Point{target.x, target.y};
    });
}

namespace {

struct Extents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The window manager's frame around the window; none without one.
Extents frameExtentsOf(Display* display, Window xid) {
    const std::vector<long> sides = cardinals(display, xid, "_NET_FRAME_EXTENTS");
    if (sides.size() != 4) return {};
    auto side = [](long value) { return static_cast<int>(std::clamp(value, 0L, 4096L)); };
    return {side(sides[0]), side(sides[1]), side(sides[2]), side(sides[3])};
}

} // namespace

bool X11Placement::moveAbove(Gtk::Window& window, Point origin) {
    return moveShownWindow(window, true, [origin](int, int, GdkDisplay*) { return origin; });
}

bool X11Placement::moveTo(Gtk::Window& window, Point at) {
    return moveShownWindow(window, false, [at](int width, int height, GdkDisplay* display) {
        const Rect area = workAreaOf(display);
        return Point{std::max(std::min(at.x, area.x + area.width - width), area.x),
                     std::max(std::min(at.y, area.y + area.height - height), area.y)};
    });
}

bool X11Placement::moveFrameTo(Gtk::Window& window, Point at) {
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    Display* display = xDisplay(window.get_display()->gobj());
    if (display == nullptr || surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return false;
    gdk_x11_display_error_trap_push(window.get_display()->gobj());
    const Extents extents = frameExtentsOf(display, gdk_x11_surface_get_xid(surface));
    if (gdk_x11_display_error_trap_pop(window.get_display()->gobj()) != 0) return false;
    return moveShownWindow(window, false, [at, extents](int width, int height, GdkDisplay* shown) {
        const Rect area = workAreaOf(shown);
        const int frameWidth = width + extents.left + extents.right;
        const int frameHeight = height + extents.top + extents.bottom;
        return Point{std::max(std::min(at.x, area.x + area.width - frameWidth), area.x),
                     std::max(std::min(at.y, area.y + area.height - frameHeight), area.y)};
    });
}

std::optional<X11Placement::Point> X11Placement::frameOrigin(Gtk::Window& window) {
    std::optional<Point> client = origin(window);
    if (!client) return std::nullopt;
    GdkDisplay* gdkDisplay = window.get_display()->gobj();
    Display* display = xDisplay(gdkDisplay);
    gdk_x11_display_error_trap_push(gdkDisplay);
    const Extents extents = frameExtentsOf(display, gdk_x11_surface_get_xid(window.get_surface()->gobj()));
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) return std::nullopt;
    return Point{client->x - extents.left, client->y - extents.top};
}

std::optional<X11Placement::Rect> X11Placement::frameRect(Gtk::Window& window) {
    const std::optional<Point> client = origin(window);
    const std::optional<Rect> size = serverGeometry(window);
    if (!client || !size) return std::nullopt;
    GdkDisplay* gdkDisplay = window.get_display()->gobj();
    gdk_x11_display_error_trap_push(gdkDisplay);
    const Extents extents = frameExtentsOf(xDisplay(gdkDisplay), gdk_x11_surface_get_xid(window.get_surface()->gobj()));
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) return std::nullopt;
    return Rect{client->x - extents.left, client->y - extents.top, size->width + extents.left + extents.right,
                size->height + extents.top + extents.bottom};
}

namespace {

// The window manager's frame around a window: its ancestor that is a
// child of the root; the window itself when it has none (not reparented).
Window frameOf(Display* display, Window xid) {
    Window at = xid;
    for (int depth = 0; depth < 8; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) return xid;
        if (children) XFree(children);
        if (parent == 0 || parent == root) return at;
        at = parent;
    }
    return xid;
}

bool buttonHeldOn(Display* display) {
    const std::optional<PointerState> pointer = pointerState(display);
    return pointer && (pointer->mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
}

// A window's ConfigureNotify heard on its display, and its frame's, until
// let go of. The frame's come from the server itself as the window manager
// moves it; the window's own, for a move, only as the window manager sends
// them, which xfwm4 did late (after the pointer next crossed a window).
class FrameWatch {
public:
    FrameWatch(GdkDisplay* display, Window xid, std::function<void(bool)> changed)
        : display_(GDK_DISPLAY(g_object_ref(display))), xid_(xid), changed_(std::move(changed)) {
        Display* x = gdk_x11_display_get_xdisplay(display_);
        gdk_x11_display_error_trap_push(display_);
        const Window frame = frameOf(x, xid_);
        if (frame != xid_) {
            XSelectInput(x, frame, StructureNotifyMask);
            XFlush(x);
        }
        if (gdk_x11_display_error_trap_pop(display_) == 0 && frame != xid_) frame_ = frame;
        handler_ = g_signal_connect(display_, "xevent", G_CALLBACK(&FrameWatch::heard), this);
    }
    ~FrameWatch() {
        g_signal_handler_disconnect(display_, handler_);
        if (frame_ != 0) {
            // The frame is the window manager's: this program's interest in
            // it ends, nothing of the window manager's own.
            gdk_x11_display_error_trap_push(display_);
            XSelectInput(gdk_x11_display_get_xdisplay(display_), frame_, NoEventMask);
            gdk_x11_display_error_trap_pop_ignored(display_);
        }
        g_object_unref(display_);
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

private:
    static gboolean heard(GdkDisplay*, gpointer event, gpointer data) {
        auto* watch = static_cast<FrameWatch*>(data);
        const auto* xevent = static_cast<const XEvent*>(event);
        if (xevent->type != ConfigureNotify || !watch->changed_) return FALSE;
        const Window window = xevent->xconfigure.window;
        if (window != watch->xid_ && (watch->frame_ == 0 || window != watch->frame_)) return FALSE;
        watch->changed_(buttonHeldOn(xevent->xconfigure.display));
        return FALSE;
    }

    GdkDisplay* display_;
    Window xid_;
    Window frame_ = 0;
    std::function<void(bool)> changed_;
    gulong handler_ = 0;
};

} // namespace

std::shared_ptr<void> X11Placement::watchFrame(Gtk::Window& window, std::function<void(bool)> changed) {
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    GdkDisplay* display = window.get_display()->gobj();
    if (xDisplay(display) == nullptr || surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return nullptr;
    return std::make_shared<FrameWatch>(display, gdk_x11_surface_get_xid(surface), std::move(changed));
}

std::optional<bool> X11Placement::buttonHeld() {
    GdkDisplay* display = gdk_display_get_default();
    Display* x = xDisplay(display);
    if (x == nullptr) return std::nullopt;
    return buttonHeldOn(x);
}

std::optional<X11Placement::Point> X11Placement::origin(Gtk::Window& window) {
    GdkDisplay* gdkDisplay = window.get_display()->gobj();
    Display* display = xDisplay(gdkDisplay);
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (display == nullptr || surface == nullptr || !GDK_IS_X11_SURFACE(surface) || !window.get_visible()) {
        return std::nullopt;
    }
    gdk_x11_display_error_trap_push(gdkDisplay);
    int x = 0;
    int y = 0;
    Window child = 0;
    const bool known = XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0,
                                             0, &x, &y, &child) != 0;
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0 || !known) return std::nullopt;
    return Point{x, y};
}

std::optional<X11Placement::Rect> X11Placement::serverGeometry(Gtk::Window& window) {
    GdkDisplay* gdkDisplay = window.get_display()->gobj();
    Display* display = xDisplay(gdkDisplay);
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (display == nullptr || surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
    gdk_x11_display_error_trap_push(gdkDisplay);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display, gdk_x11_surface_get_xid(surface), &attributes) != 0;
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0 || !known) return std::nullopt;
    return Rect{attributes.x, attributes.y, attributes.width, attributes.height};
}

bool X11Placement::setKeepAbove(Gtk::Window& window, bool on) {
    GdkDisplay* gdkDisplay = window.get_display()->gobj();
    Display* display = xDisplay(gdkDisplay);
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (display == nullptr || surface == nullptr || !GDK_IS_X11_SURFACE(surface) || !window.get_visible()) return false;
    gdk_x11_display_error_trap_push(gdkDisplay);
    askKeptAbove(display, gdk_x11_surface_get_xid(surface), on);
    XFlush(display);
    return gdk_x11_display_error_trap_pop(gdkDisplay) == 0;
}

void X11Placement::presentNow(Gtk::Window& window) {
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (xDisplay(window.get_display()->gobj()) == nullptr || surface == nullptr || !GDK_IS_X11_SURFACE(surface)) {
        window.present();
        return;
    }
    // GTK asks with the time of the last input this program had, which the
    // server refuses once another window took the focus after it.
    gtk_window_present_with_time(window.gobj(), gdk_x11_get_server_time(surface));
}

} // namespace vellquin
