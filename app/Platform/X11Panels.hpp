#pragma once
// The desktop panels X11 tells of, for placing a window near the tray
// before any tray host has said where the app's icon is. Each dock window
// (_NET_WM_WINDOW_TYPE_DOCK) among the window manager's clients
// (_NET_CLIENT_LIST) and the root's children reserves a strip at a screen
// edge (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT); that strip is the
// panel. With no such window, the strips the work area (_NET_WORKAREA)
// leaves at the screen's edges stand in. Where the tray sits inside a
// panel, and which of several panels holds it, X11 does not say, except
// where the tray's own window (the owner of the _NET_SYSTEM_TRAY_S<screen>
// selection) is a shown window in its panel (trayArea); Xfce's tray owns it
// through a hidden window of its own, which tells nothing.
//
// On Wayland, or with no display, current() is empty.

#include "Platform/X11Placement.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct _GdkDisplay;

namespace vellquin {

struct X11Panels {
    enum class Edge { top, bottom, left, right };
    struct Panel {
        Edge edge = Edge::top;
        X11Placement::Rect rect;
        friend bool operator==(const Panel&, const Panel&) = default;
    };

    // The strips of one window's twelve _NET_WM_STRUT_PARTIAL values (left,
    // right, top, bottom, then each side's start and end), in the order top,
    // bottom, left, right; a side of width 0 or an empty span gives none.
    static std::vector<Panel> fromStrut(const std::array<long, 12>& strut, X11Placement::Rect screen);
    // The strips between the work area and the screen's edges.
    static std::vector<Panel> fromWorkArea(X11Placement::Rect area, X11Placement::Rect screen);

    // The area less the room the panels take along its edges: a panel's
    // strip counts along its whole edge, also when it is shorter than the
    // edge (the window manager's work area leaves those out). The area as it
    // is when nothing would be left.
    static X11Placement::Rect clearOf(X11Placement::Rect area, const std::vector<Panel>& panels);

    // The panels on GDK's default display.
    static std::vector<Panel> current();
    // The panels on a GDK display; empty when it is not an X11 one.
    static std::vector<Panel> on(_GdkDisplay* display);
    // The panels on the named X display, through a connection of its own;
    // empty when it does not open.
    static std::vector<Panel> onDisplay(const std::string& name);

    // Where the tray's own window is on the screen, when the selection's
    // owner is a shown window that draws (mapped, viewable, input and
    // output, larger than a point); on GDK's default display, and on a
    // named one through a connection of its own.
    static std::optional<X11Placement::Rect> trayArea();
    static std::optional<X11Placement::Rect> trayAreaOnDisplay(const std::string& name);
};

} // namespace vellquin
