#pragma once
// Where the introduction panel stands (X11 pixels, y growing downwards):
// centred under the app's own icon, its top edge 6 below the icon's point,
// and kept 8 inside the work area: the left margin first, then the right
// one (a panel wider than the room keeps the right margin), and the bottom
// one (a panel taller than the room below rises towards the point). On a
// panel along the bottom of the screen (the point in the lower half of the
// work area) it hangs above the point instead, its top kept 8 inside. With
// no point known it stands at the top right of the work area. Pure.
//
// Until a tray host reports where the icon is, the point is by the tray's
// own window where X11 shows one (byTray), else the panel's inner edge
// where its tray most likely is (trayPoint): the end of a panel where Xfce,
// KDE, GNOME, MATE and Cinnamon put the tray by default.

#include "Platform/X11Panels.hpp"
#include "Platform/X11Placement.hpp"

#include <optional>
#include <vector>

namespace vellquin {

struct WelcomePlacement {
    static constexpr int gap = 6;
    static constexpr int margin = 8;
    static constexpr int managerSidebar = 280;

    // The panel's top-left corner for its size.
    static X11Placement::Point origin(std::optional<X11Placement::Point> icon, int width, int height,
                                      X11Placement::Rect workArea);

    // The origin moved off a window it would cover (the Manager, where the
    // introduction sends the person to fill in a form): beside it, left or
    // right, else below or above it, whichever is the shortest move that
    // stays 8 inside the work area; where none does, over the window past
    // its sidebar (`managerSidebar`, the widest the Manager's sidebar is),
    // so the sidebar's rows stay in reach, and as far left as that allows,
    // away from the editor at its right. Unmoved when it covers nothing.
    static X11Placement::Point clearOf(X11Placement::Point origin, int width, int height,
                                       X11Placement::Rect window, X11Placement::Rect workArea);
    // The spot nearest the origin where the panel covers nothing of the
    // window and stays 8 inside the work area: beside it, left or right,
    // or below or above it, level with the origin, the window's own edges
    // or the work area's; nothing where there is no such spot at all.
    static std::optional<X11Placement::Point> clearSpot(X11Placement::Point origin, int width, int height,
                                                        X11Placement::Rect window, X11Placement::Rect workArea);
    // Where the panel covers the least of the window, staying 8 inside
    // the work area, among the same spots (the nearest the origin of
    // those that cover as little): for a window the person placed, which
    // stays where they put it.
    static X11Placement::Point leastCovering(X11Placement::Point origin, int width, int height,
                                             X11Placement::Rect window, X11Placement::Rect workArea);
    // Where that window goes instead when the panel covers it and has no
    // clear spot of its own: beside the panel, on the side with more room,
    // moved no further than it must, as wide as it is where that fits and
    // narrowed to no less than `minimumWidth` where it does not, kept 8
    // inside the work area. Nothing where neither side has room for its
    // minimum, or the panel covers nothing.
    static std::optional<X11Placement::Rect> windowBeside(X11Placement::Point origin, int width, int height,
                                                          X11Placement::Rect window, int minimumWidth,
                                                          X11Placement::Rect workArea);

    // The point under (or, low on the screen, over) the middle of the
    // tray's own window.
    static X11Placement::Point byTray(X11Placement::Rect tray, X11Placement::Rect workArea);

    // The point to stand by when no icon point is known: of the panels, a
    // top one first (where a desktop with two keeps its tray), then a bottom,
    // a right and a left one; on a horizontal panel its right end, on a
    // vertical one its lower end, on the edge that faces the work area.
    // None without panels.
    static std::optional<X11Placement::Point> trayPoint(const std::vector<X11Panels::Panel>& panels);
};

} // namespace vellquin
