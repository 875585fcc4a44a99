#pragma once
// Where the browser's windows go, as rules over points of the X screen
// (y grows downwards), and the run's memory of the main windows' places.
//
// A main window of a shortcut whose window stood somewhere earlier in the
// run goes back to that top-left corner. Any other goes to the cascade
// point (the first of the run: centred on the work area), and the cascade
// moves on one step down and to the right; a window that would leave the
// work area there starts again at the area's top-left corner. Nothing of
// this is kept past the run.
//
// A popup window sits over the middle of its opener's window, 24 to the
// right and 24 down, at the size the site asked for, else 520 x 680, never
// under the window minimum.

#include "Library/ContentSize.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/X11Placement.hpp"

#include <optional>
#include <unordered_map>

namespace vellquin {

class BrowserWindowPlacement {
public:
    using Point = X11Placement::Point;
    using Rect = X11Placement::Rect;
    // A window's outer size, or what it adds around its content.
    struct Frame {
        int width = 0;
        int height = 0;
    };

    // How far each cascaded window lies from the one before.
    static constexpr int cascadeStep = 24;
    static constexpr ContentSize popupDefault{520, 680};
    static constexpr int popupOffset = 24;

    // Each side at least the window minimum and at most unbounded.
    static ContentSize clamped(ContentSize size);
    // The top-left corner of a window of the size centred on the area.
    static Point centred(int width, int height, Rect area);
    // Where a window of the size cascades to from `start`: the start, or
    // the area's top-left corner when the window would leave the area there.
    static Point cascadeStart(Point start, int width, int height, Rect area);
    // A popup's content size for what the site asked.
    static ContentSize popupSize(std::optional<ContentSize> requested);
    // A popup window's top-left corner over its opener's frame.
    static Point popupTopLeft(Rect opener, int width, int height);

    // Where the shortcut's new main window of the size goes, moving the
    // cascade on unless the shortcut's place is remembered.
    Point next(ID<Shortcut> id, int width, int height, Rect area);
    // The top-left corner a closing window had.
    void remember(ID<Shortcut> id, Point topLeft) { positions_[id] = topLeft; }
    // The point the next window without a remembered place starts from.
    const std::optional<Point>& lastTopLeft() const { return lastTopLeft_; }

private:
    std::unordered_map<ID<Shortcut>, Point> positions_;
    std::optional<Point> lastTopLeft_;
};

} // namespace vellquin
