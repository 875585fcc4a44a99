#pragma once
// Lets the person resize the panel under a tray icon by its edges: a
// transparent widget over the whole page view that claims only thin bands
// along the edges it is given and the corners around them (contains() is
// false everywhere else, so clicks and scrolling reach the chrome and the
// page beneath), shows the matching resize cursor there, and on a press
// hands the drag to the window manager (gdk_toplevel_begin_resize), which
// follows the mouse; the window's minimum comes from its size request.
// When the drag is over (the pointer back with the app, its button up) it
// reports the new content size once, and nothing when the size did not
// change. Browser windows have frames of their own and give
// it no handles. Main thread only.

#include "Library/ContentSize.hpp"

#include <gdkmm/toplevel.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/widget.h>

#include <functional>
#include <optional>

namespace vellquin {

class ResizeOverlayView : public Gtk::Widget {
public:
    // The edges that may be dragged, as bits.
    enum Handle : unsigned { left = 1, right = 2, bottom = 4, top = 8 };
    using Handles = unsigned;
    static constexpr Handles defaultHandles = left | right | bottom;
    // How deep an edge's band is, and how far a corner reaches along each
    // edge from the corner.
    static constexpr double grip = 10;
    static constexpr double corner = 18;

    // The handles under a point of a view of the size, in its own
    // coordinates (y grows downwards): a band of `grip` along each edge, an
    // L of such bands `corner` long at each corner (both edges there);
    // nothing beyond the bounds grown by one on every side (the far edges
    // excluded). Only members of `handles` are given.
    static Handles zone(double x, double y, double width, double height, Handles handles);
    // The window edge a drag of the zone moves; absent for no zone.
    static std::optional<Gdk::SurfaceEdge> edge(Handles zone);
    // The cursor's name for the zone: arrows across an edge or a corner,
    // "default" for none.
    static const char* cursorName(Handles zone);

    ResizeOverlayView();

    Handles handles = defaultHandles;
    // Called once after each drag with the new content size (this view
    // covers the whole content).
    std::function<void(ContentSize)> onResizeEnded;
    // Called as a drag is handed to the window manager, with the size then.
    std::function<void(ContentSize)> onResizeBegan;

    // A drag whose end has not been reported yet reports it now (the panel
    // closes while the window manager still holds the drag).
    void finishResize();
    bool isResizing() const { return resizing_; }

protected:
    bool contains_vfunc(double x, double y) const override;

private:
    Handles zoneAt(double x, double y) const;
    void pressed(int presses, double x, double y);
    void moved(double x, double y);
    // The primary button is down, as the pointer tells now.
    bool buttonHeld() const;

    Glib::RefPtr<Gtk::GestureClick> press_;
    Glib::RefPtr<Gtk::EventControllerMotion> motion_;
    Handles cursorZone_ = 0;
    bool resizing_ = false;
    ContentSize startSize_;
};

} // namespace vellquin
