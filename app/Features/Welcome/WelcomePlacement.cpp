/*
 * Works out in plain integer geometry where the panel goes and how it and the Manager's window can
 * share the work area. origin() gives the first position from the icon's point, which byTray() or
 * trayPoint() can estimate from the tray or the desktop's panels. If the window is in the way,
 * clearSpot() looks for a free position nearby, clearOf() adds a fallback, leastCovering() accepts
 * some overlap, and windowBeside() moves the window instead. No state is kept.
 */
#include "Features/Welcome/WelcomePlacement.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vellquin {

X11Placement::Point WelcomePlacement::origin(std::optional<X11Placement::Point> icon, int width, int height,
                                             X11Placement::Rect area) {
    const int right = area.x + area.width;
    const int bottom = area.y + area.height;
    // With no icon to point at, the panel goes to the top right corner of the work area.
    if (!icon) return {right - width - margin, area.y + margin};
    int x = icon->x - width / 2;
    x = std::max(x, area.x + margin);
    // The right limit is applied last, so a panel too wide for the area keeps its right margin and
    // runs over on the left.
    x = std::min(x, right - width - margin);
    int y = 0;
    // An icon in the upper half gets the panel below it, one in the lower half above it. Each is
    // then held inside the margin on the side it grows towards.
    if (icon->y < area.y + area.height / 2) {
        y = std::min(icon->y + gap, bottom - height - margin);
    } else {
        y = std::max(icon->y - gap - height, area.y + margin);
    }
    return {x, y};
}

namespace {

long covered(X11Placement::Point at, int width, int height, X11Placement::Rect window) {
    const long across = std::min(at.x + width, window.x + window.width) - std::max(at.x, window.x);
    const long down = std::min(at.y + height, window.y + window.height) - std::max(at.y, window.y);
    // Both extents must be positive, since two negative ones would multiply to a positive area for
    // rectangles that lie apart. A panel from 100 to 500 and a window from 300 to 1100 share 200
    // across; edges that only touch give 0.
    return across > 0 && down > 0 ? across * down : 0;
}

bool covers(X11Placement::Point origin, int width, int height, X11Placement::Rect window) {
    return covered(origin, width, height, window) > 0;
}

} // namespace

X11Placement::Point WelcomePlacement::clearOf(X11Placement::Point origin, int width, int height,
                                              X11Placement::Rect window, X11Placement::Rect area) {
    if (std::optional<X11Placement::Point> spot = clearSpot(origin, width, height, window, area)) return *spot;
    const int left = area.x + margin;
    const int right = area.x + area.width - margin;
    // With no clear spot the panel keeps its height on the screen and moves just past the window's
    // sidebar, leaving that in sight. The left margin is applied last and wins when the panel is
    // too wide.
    return {std::max(std::min(window.x + managerSidebar + gap, right - width), left), origin.y};
}

std::optional<X11Placement::Rect> WelcomePlacement::windowBeside(X11Placement::Point origin, int width, int height,
                                                                 X11Placement::Rect window, int minimumWidth,
                                                                 X11Placement::Rect area) {
    // No result means the window is not to be moved, either because the panel does not cover it or
    // because neither side has room for its minimum width.
    if (!covers(origin, width, height, window)) return std::nullopt;
    const int left = area.x + margin;
    const int right = area.x + area.width - margin;
    const int roomLeft = origin.x - gap - left;
    const int roomRight = right - (origin.x + width + gap);
    // The wider side is taken, and a tie goes left. With 700 free on the left, 300 on the right
    // and a minimum of 610, a window 900 wide is narrowed to 700.
    const bool toLeft = roomLeft >= roomRight;
    const int room = toLeft ? roomLeft : roomRight;
    if (room < std::max(minimumWidth, 1)) return std::nullopt;
    const int newWidth = std::min(window.width, room);
    // The window moves no further than it must. The new width never exceeds the room, which keeps
    // the lower bound at or below the upper one, as std::clamp requires.
    const int x = toLeft ? std::clamp(window.x, left, origin.x - gap - newWidth)
                         : std::clamp(window.x, origin.x + width + gap, right - newWidth);
    return X11Placement::Rect{x, window.y, newWidth, window.height};
}

namespace {

// The panel's candidate spots around the window, inside the work area:
// each of its sides level with the origin, with the window's edges and
// with the work area's.
std::vector<X11Placement::Point> spotsAround(X11Placement::Point origin, int width, int height,
                                             X11Placement::Rect window, X11Placement::Rect area) {
    const int left = area.x + WelcomePlacement::margin;
    const int top = area.y + WelcomePlacement::margin;
    const int right = area.x + area.width - WelcomePlacement::margin;
    const int bottom = area.y + area.height - WelcomePlacement::margin;
    const int gap = WelcomePlacement::gap;
    const int xs[] = {origin.x, window.x - gap - width, window.x + window.width + gap, window.x,
                      window.x + window.width - width, left, right - width};
    const int ys[] = {origin.y, window.y - gap - height, window.y + window.height + gap, window.y,
                      window.y + window.height - height, top, bottom - height};
    std::vector<X11Placement::Point> spots;
    for (int x : xs) {
        for (int y : ys) {
            // Seven columns by seven rows give up to 49 spots, and those past a margin are
            // dropped. Some that remain still cover the window, so callers check for that; a panel
            // larger than the area leaves none.
            if (x < left || x + width > right || y < top || y + height > bottom) continue;
            spots.push_back({x, y});
        }
    }
    return spots;
}

// Steps across plus steps down, enough for comparing: 30 across and 40 down make 70.
int distance(X11Placement::Point a, X11Placement::Point b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

} // namespace

std::optional<X11Placement::Point> WelcomePlacement::clearSpot(X11Placement::Point origin, int width, int height,
                                                               X11Placement::Rect window, X11Placement::Rect area) {
    // An origin that is already clear is returned as it is, without a check against the work area.
    if (!covers(origin, width, height, window)) return origin;
    std::optional<X11Placement::Point> best;
    for (const X11Placement::Point& at : spotsAround(origin, width, height, window, area)) {
        if (covers(at, width, height, window)) continue;
        // Only a strictly nearer spot replaces the best, so a tie keeps the earlier one in the
        // order of spotsAround().
        if (!best || distance(at, origin) < distance(*best, origin)) best = at;
    }
    return best;
}

X11Placement::Point WelcomePlacement::leastCovering(X11Placement::Point origin, int width, int height,
                                                    X11Placement::Rect window, X11Placement::Rect area) {
    X11Placement::Point best = origin;
    long least = covered(origin, width, height, window);
    for (const X11Placement::Point& at : spotsAround(origin, width, height, window, area)) {
        const long now = covered(at, width, height, window);
        // Less overlap comes first, and distance decides only between equals. The origin is at
        // distance 0, so it is left only for a spot that covers less.
        if (now < least || (now == least && distance(at, origin) < distance(best, origin))) {
            best = at;
            least = now;
        }
    }
    return best;
}

X11Placement::Point WelcomePlacement::byTray(X11Placement::Rect tray, X11Placement::Rect area) {
    const int middle = tray.x + tray.width / 2;
    // The point lies on the tray's edge facing the middle of the area: the lower edge for a tray
    // in the upper half, otherwise the upper one.
    if (tray.y + tray.height / 2 < area.y + area.height / 2) return {middle, tray.y + tray.height};
    return {middle, tray.y};
}

std::optional<X11Placement::Point> WelcomePlacement::trayPoint(const std::vector<X11Panels::Panel>& panels) {
    using Edge = X11Panels::Edge;
    // The order of edges outranks the order of the list, so a top panel listed last still beats a
    // bottom one listed first.
    for (Edge edge : {Edge::top, Edge::bottom, Edge::right, Edge::left}) {
        for (const X11Panels::Panel& panel : panels) {
            if (panel.edge != edge) continue;
            const X11Placement::Rect& r = panel.rect;
            switch (edge) {
            // The point is a corner on the panel's inner edge, at its right or lower end. A top
            // panel at 0, 0 that is 1920 by 30 gives 1920, 30.
            case Edge::top: return X11Placement::Point{r.x + r.width, r.y + r.height};
            case Edge::bottom: return X11Placement::Point{r.x + r.width, r.y};
            case Edge::right: return X11Placement::Point{r.x, r.y + r.height};
            case Edge::left: return X11Placement::Point{r.x + r.width, r.y + r.height};
            }
        }
    }
    return std::nullopt;
}

} // namespace vellquin
