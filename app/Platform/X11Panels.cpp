/*
 * Works out which strips of the screen panels occupy, and where the tray window is, from X window
 * properties. A dock's strut goes through fromStrut; only when no dock yields a strip does the
 * root's work area go through fromWorkArea instead. These two and clearOf, which cuts strips out
 * of an area, are plain arithmetic and ask the server nothing. The reading functions run either on
 * GDK's display inside its error trap or on a private connection under a temporary Xlib handler,
 * and that guard has to be in place before the first request.
 */
#include "Platform/X11Panels.hpp"

#include <gdk/gdk.h>

// Xlib after GDK: its macros (Status, None, Bool) would break C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include "Platform/X11Properties.hpp"

#include <algorithm>

namespace vellquin {

namespace {

using Rect = X11Placement::Rect;
using Panel = X11Panels::Panel;
using Edge = X11Panels::Edge;

using X11Properties::longs;

bool isDock(Display* display, Window window) {
    const long dock = static_cast<long>(XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False));
    // The type property is a list in order of preference; a dock entry at any position counts.
    const std::vector<long> types = longs(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    return std::find(types.begin(), types.end(), dock) != types.end();
}

std::vector<Panel> read(Display* display) {
    const Window root = DefaultRootWindow(display);
    const int screenNumber = DefaultScreen(display);
    const Rect screen{0, 0, DisplayWidth(display, screenNumber), DisplayHeight(display, screenNumber)};

    std::vector<Window> windows;
    for (long client : longs(display, root, "_NET_CLIENT_LIST", XA_WINDOW)) windows.push_back(static_cast<Window>(client));
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
        windows.insert(windows.end(), children, children + count);
    }
    if (children) XFree(children);
    // A window can be both a client and a child of the root. Sorting brings its two entries
    // together, since std::unique drops only neighbours; panels therefore come out in window id
    // order.
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());

    std::vector<Panel> panels;
    for (Window window : windows) {
        if (!isDock(display, window)) continue;
        std::vector<long> values = longs(display, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL);
        std::array<long, 12> strut{};
        if (values.size() >= 12) {
            std::copy_n(values.begin(), 12, strut.begin());
        } else {
            // Span ends are inclusive, hence the minus one below: on a 1920 by 1080 screen a top
            // strut of 32 gets the span 0 to 1919, which fromStrut turns into a strip 1920 wide.
            values = longs(display, window, "_NET_WM_STRUT", XA_CARDINAL);
            if (values.size() < 4) continue;
            // The old form reserves whole sides.
            strut = {values[0], values[1], values[2], values[3], 0, screen.height - 1, 0, screen.height - 1,
                     0, screen.width - 1, 0, screen.width - 1};
        }
        for (const Panel& panel : X11Panels::fromStrut(strut, screen)) {
            if (std::find(panels.begin(), panels.end(), panel) == panels.end()) panels.push_back(panel);
        }
    }
    if (!panels.empty()) return panels;

    const std::vector<long> desktop = longs(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const std::vector<long> areas = longs(display, root, "_NET_WORKAREA", XA_CARDINAL);
    // Each desktop has four values, so desktop 2 starts at index 8 and needs at least 12 of them.
    // Without a current desktop the first one is used.
    const std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
    if (areas.size() < (index + 1) * 4) return {};
    const Rect area{static_cast<int>(areas[index * 4]), static_cast<int>(areas[index * 4 + 1]),
                    static_cast<int>(areas[index * 4 + 2]), static_cast<int>(areas[index * 4 + 3])};
    return X11Panels::fromWorkArea(area, screen);
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

std::vector<Panel> X11Panels::fromStrut(const std::array<long, 12>& s, Rect screen) {
    std::vector<Panel> panels;
    auto add = [&](Edge edge, long x, long y, long width, long height) {
        if (width <= 0 || height <= 0) return;
        panels.push_back({edge, {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                                 static_cast<int>(height)}});
    };
    const long left = s[0], right = s[1], top = s[2], bottom = s[3];
    // Only the thickness is measured from the screen's edge; the span is taken as root
    // coordinates. A top of 32 with span 100 to 299 gives a strip 200 by 32 at x 100.
    if (top > 0) add(Edge::top, s[8], screen.y, s[9] - s[8] + 1, top);
    if (bottom > 0) add(Edge::bottom, s[10], screen.y + screen.height - bottom, s[11] - s[10] + 1, bottom);
    if (left > 0) add(Edge::left, screen.x, s[4], left, s[5] - s[4] + 1);
    if (right > 0) add(Edge::right, screen.x + screen.width - right, s[6], right, s[7] - s[6] + 1);
    return panels;
}

std::vector<Panel> X11Panels::fromWorkArea(Rect area, Rect screen) {
    std::vector<Panel> panels;
    // An area without size would otherwise be read as panels covering the screen.
    if (area.width <= 0 || area.height <= 0) return panels;
    const int screenBottom = screen.y + screen.height;
    const int screenRight = screen.x + screen.width;
    const int areaBottom = area.y + area.height;
    const int areaRight = area.x + area.width;
    // On a 1920 by 1080 screen, an area at y 32 of height 1008 ends at 1040, giving a top strip of
    // 32 and a bottom one of 40. Each strip spans its full edge, so strips on adjoining edges
    // overlap at the corner.
    if (area.y > screen.y) panels.push_back({Edge::top, {screen.x, screen.y, screen.width, area.y - screen.y}});
    if (areaBottom < screenBottom) panels.push_back({Edge::bottom, {screen.x, areaBottom, screen.width, screenBottom - areaBottom}});
    if (area.x > screen.x) panels.push_back({Edge::left, {screen.x, screen.y, area.x - screen.x, screen.height}});
    if (areaRight < screenRight) panels.push_back({Edge::right, {areaRight, screen.y, screenRight - areaRight, screen.height}});
    return panels;
}

Rect X11Panels::clearOf(Rect area, const std::vector<Panel>& panels) {
    int left = area.x;
    int top = area.y;
    int right = area.x + area.width;
    int bottom = area.y + area.height;
    for (const Panel& panel : panels) {
        const Rect& strip = panel.rect;
        // Tested against the area as passed in, not as cut so far, so the order of the panels does
        // not change the result.
        const bool acrossX = strip.x < area.x + area.width && strip.x + strip.width > area.x;
        const bool acrossY = strip.y < area.y + area.height && strip.y + strip.height > area.y;
        switch (panel.edge) {
        case Edge::top:
            // Taking the maximum keeps a panel from being subtracted twice: an area that already
            // starts at 32 stays there for a panel from 0 to 32.
            if (acrossX) top = std::max(top, strip.y + strip.height);
            break;
        case Edge::bottom:
            if (acrossX) bottom = std::min(bottom, strip.y);
            break;
        case Edge::left:
            if (acrossY) left = std::max(left, strip.x + strip.width);
            break;
        case Edge::right:
            if (acrossY) right = std::min(right, strip.x);
            break;
        }
    }
    if (right <= left || bottom <= top) return area;
    return {left, top, right - left, bottom - top};
}

namespace {

std::optional<Rect> readTrayArea(Display* display) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False));
    if (owner == 0) return std::nullopt;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, owner, &attributes) == 0) return std::nullopt;
    // Viewable means that the window and all its ancestors are mapped; an input-only window never
    // draws.
    if (attributes.map_state != IsViewable || attributes.c_class != InputOutput || attributes.width < 2 ||
        attributes.height < 2) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own corner is
    // translated to root coordinates.
    if (XTranslateCoordinates(display, owner, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }
    return Rect{x, y, attributes.width, attributes.height};
}

// What `read` finds on the named X display, through a connection of its
// own; an empty answer when it does not open.
template <class Read>
auto readOnDisplay(const std::string& name, Read read) -> decltype(read(nullptr)) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return {};
    // Xlib has one error handler for the whole process, not one per connection, so the previous
    // one must be put back.
    XErrorHandler before = XSetErrorHandler(ignoreErrors);
    auto found = read(display);
    // Waits for the server to answer everything sent, so that late errors still meet the ignoring
    // handler.
    XSync(display, False);
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return found;
}

} // namespace

std::optional<Rect> X11Panels::trayArea() {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) return std::nullopt;
    gdk_x11_display_error_trap_push(gdkDisplay);
    std::optional<Rect> area = readTrayArea(gdk_x11_display_get_xdisplay(gdkDisplay));
    // The pop waits for outstanding errors; any error discards the rectangle, even one already
    // filled in.
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) return std::nullopt;
    return area;
}

std::optional<Rect> X11Panels::trayAreaOnDisplay(const std::string& name) {
    return readOnDisplay(name, readTrayArea);
}

std::vector<Panel> X11Panels::current() { return on(gdk_display_get_default()); }

std::vector<Panel> X11Panels::on(GdkDisplay* gdkDisplay) {
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) return {};
    // A window gone between listing and reading must not reach Xlib's
    // default handler, which exits.
    gdk_x11_display_error_trap_push(gdkDisplay);
    std::vector<Panel> panels = read(gdk_x11_display_get_xdisplay(gdkDisplay));
    // Unlike in trayArea, an error does not discard the result: one window that vanished should
    // not cost the strips of the others.
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return panels;
}

std::vector<Panel> X11Panels::onDisplay(const std::string& name) { return readOnDisplay(name, read); }

} // namespace vellquin
