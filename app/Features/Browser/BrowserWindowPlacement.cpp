/*
 * Works out window sizes and corners by plain arithmetic; of the functions here only next()
 * touches stored state, sending its start point through cascadeStart().
 */
#include "Features/Browser/BrowserWindowPlacement.hpp"

#include "Library/SurfaceLimits.hpp"

namespace vellquin {

ContentSize BrowserWindowPlacement::clamped(ContentSize size) {
    return size.clamped(SurfaceLimits::windowMinimum, ContentSize::unbounded);
}

BrowserWindowPlacement::Point BrowserWindowPlacement::centred(int width, int height, Rect area) {
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2};
}

BrowserWindowPlacement::Point BrowserWindowPlacement::cascadeStart(Point start, int width, int height, Rect area) {
    // Touching the far edge still counts as inside; a window larger than the area fails from any
    // start, so it lands on the area's corner.
    const bool leavesArea = start.x + width > area.x + area.width || start.y + height > area.y + area.height ||
                            start.x < area.x || start.y < area.y;
    return leavesArea ? Point{area.x, area.y} : start;
}

ContentSize BrowserWindowPlacement::popupSize(std::optional<ContentSize> requested) {
    return clamped(requested.value_or(popupDefault));
}

BrowserWindowPlacement::Point BrowserWindowPlacement::popupTopLeft(Rect opener, int width, int height) {
    return {opener.x + (opener.width - width) / 2 + popupOffset, opener.y + (opener.height - height) / 2 + popupOffset};
}

BrowserWindowPlacement::Point BrowserWindowPlacement::next(ID<Shortcut> id, int width, int height, Rect area) {
    // A remembered corner is returned unchecked against the area and leaves the cascade untouched.
    if (auto remembered = positions_.find(id); remembered != positions_.end()) return remembered->second;
    const Point start = cascadeStart(lastTopLeft_.value_or(centred(width, height, area)), width, height, area);
    // Holds the following window's start, not this one's corner: for 1000 x 700 windows on a 1920
    // x 1080 area at 0,0, first 460,190, then 484,214.
    lastTopLeft_ = Point{start.x + cascadeStep, start.y + cascadeStep};
    return start;
}

} // namespace vellquin
