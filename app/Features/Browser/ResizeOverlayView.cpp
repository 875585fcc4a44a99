/*
 * Lets the pointer resize a window by its edges, leaving the drag itself to the window manager. A
 * position becomes a set of sides in zone, and edge reduces that set to one direction; the two
 * together decide the cursor and what a press starts. A press sets resizing_ and hands the drag
 * over. Its end is noticed in moved, once the pointer no longer holds the button, and finishResize
 * then reports the new size.
 */
#include "Features/Browser/ResizeOverlayView.hpp"

#include "UI/AccessibleNames.hpp"

#include <gtkmm/native.h>

namespace vellquin {

ResizeOverlayView::Handles ResizeOverlayView::zone(double x, double y, double width, double height,
                                                   Handles handles) {
    // One pixel of slack is allowed outside the view on each side.
    if (x < -1 || x >= width + 1 || y < -1 || y >= height + 1) return 0;
    const bool nearTop = y < grip;
    const bool nearBottom = y > height - grip;
    const bool nearLeft = x < grip;
    const bool nearRight = x > width - grip;
    Handles found = 0;
    // A corner reaches further along the edges than a grip is deep. If grip were 6 and corner 16,
    // the point (10, 3) would be near the top only, yet within 16 of the left, so it would give
    // top and left.
    if (nearLeft || (x < corner && (nearTop || nearBottom))) found |= left;
    if (nearRight || (x > width - corner && (nearTop || nearBottom))) found |= right;
    if (nearBottom || (y > height - corner && (nearLeft || nearRight))) found |= bottom;
    if (nearTop || (y < corner && (nearLeft || nearRight))) found |= top;
    // Sides without a handle drop out last, so a top left corner with only top allowed still works
    // as a plain top edge.
    return found & handles;
}

std::optional<Gdk::SurfaceEdge> ResizeOverlayView::edge(Handles zone) {
    // Where both edges of a side are in a zone, left and bottom decide.
    const bool isLeft = zone & left;
    const bool isRight = !isLeft && (zone & right);
    const bool isBottom = zone & bottom;
    const bool isTop = !isBottom && (zone & top);
    if (isTop) {
        if (isLeft) return Gdk::SurfaceEdge::NORTH_WEST;
        if (isRight) return Gdk::SurfaceEdge::NORTH_EAST;
        return Gdk::SurfaceEdge::NORTH;
    }
    if (isBottom) {
        if (isLeft) return Gdk::SurfaceEdge::SOUTH_WEST;
        if (isRight) return Gdk::SurfaceEdge::SOUTH_EAST;
        return Gdk::SurfaceEdge::SOUTH;
    }
    if (isLeft) return Gdk::SurfaceEdge::WEST;
    if (isRight) return Gdk::SurfaceEdge::EAST;
    return std::nullopt;
}

const char* ResizeOverlayView::cursorName(Handles zone) {
    const std::optional<Gdk::SurfaceEdge> side = edge(zone);
    if (!side) return "default";
    switch (*side) {
    case Gdk::SurfaceEdge::NORTH_WEST:
    case Gdk::SurfaceEdge::SOUTH_EAST: return "nwse-resize";
    case Gdk::SurfaceEdge::NORTH_EAST:
    case Gdk::SurfaceEdge::SOUTH_WEST: return "nesw-resize";
    case Gdk::SurfaceEdge::NORTH:
    case Gdk::SurfaceEdge::SOUTH: return "ns-resize";
    // Only WEST and EAST are left for this case.
    default: return "ew-resize";
    }
}

ResizeOverlayView::ResizeOverlayView() {
    set_hexpand(true);
    set_vexpand(true);
    press_ = Gtk::GestureClick::create();
    press_->set_button(GDK_BUTTON_PRIMARY);
    press_->signal_pressed().connect(sigc::mem_fun(*this, &ResizeOverlayView::pressed));
    add_controller(press_);
    motion_ = Gtk::EventControllerMotion::create();
    motion_->signal_motion().connect(sigc::mem_fun(*this, &ResizeOverlayView::moved));
    motion_->signal_enter().connect(sigc::mem_fun(*this, &ResizeOverlayView::moved));
    add_controller(motion_);
    // The pointer's grips on the panel's edges: nothing to read.
    AccessibleNames::decorative(*this);
}

ResizeOverlayView::Handles ResizeOverlayView::zoneAt(double x, double y) const {
    return zone(x, y, get_width(), get_height(), handles);
}

// Points outside the grips do not belong to the view, so the pointer there reaches whatever lies
// beneath it.
bool ResizeOverlayView::contains_vfunc(double x, double y) const { return zoneAt(x, y) != 0; }

void ResizeOverlayView::pressed(int, double x, double y) {
    const std::optional<Gdk::SurfaceEdge> side = edge(zoneAt(x, y));
    Gtk::Native* native = get_native();
    if (!side || !native) return;
    // Only a toplevel surface can be resized this way; on a popup's surface the press does
    // nothing.
    auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(native->get_surface());
    if (!toplevel) return;
    // The window manager wants the press in the surface's coordinates.
    double surfaceX = 0;
    double surfaceY = 0;
    double shiftX = 0;
    double shiftY = 0;
    if (!translate_coordinates(*dynamic_cast<Gtk::Widget*>(native), x, y, surfaceX, surfaceY)) return;
    // The widget's origin can lie inside its surface, for example past a drawn shadow. With a
    // shift of 12, a press at 5 in the window is at 17 on the surface.
    native->get_surface_transform(shiftX, shiftY);
    // Claimed only after every check has passed, so a press that starts no resize stays available
    // to other gestures.
    press_->set_state(Gtk::EventSequenceState::CLAIMED);
    resizing_ = true;
    // Kept for finishResize, which compares against it to tell a drag from a mere press.
    startSize_ = ContentSize(get_width(), get_height());
    if (onResizeBegan) onResizeBegan(startSize_);
    toplevel->begin_resize(*side, press_->get_current_event_device(), GDK_BUTTON_PRIMARY, surfaceX + shiftX,
                           surfaceY + shiftY, press_->get_current_event_time());
}

void ResizeOverlayView::moved(double x, double y) {
    // The window manager gives the pointer back when the drag is over. Until
    // then GTK makes up motion over the view as the window changes under
    // the pointer, telling no button: the pointer itself is asked.
    if (resizing_ && !buttonHeld()) finishResize();
    const Handles here = zoneAt(x, y);
    // The cursor is set only when the zone changes, not on every motion.
    if (here == cursorZone_) return;
    cursorZone_ = here;
    set_cursor(cursorName(here));
}

bool ResizeOverlayView::buttonHeld() const {
    const Gtk::Native* native = get_native();
    Glib::RefPtr<const Gdk::Surface> surface = native ? native->get_surface() : nullptr;
    Glib::RefPtr<const Gdk::Device> pointer = motion_->get_current_event_device();
    // Without a surface or a pointer to ask, the button counts as released, so a resize ends
    // instead of staying open.
    if (!surface || !pointer) return false;
    double x = 0;
    double y = 0;
    Gdk::ModifierType state{};
    if (!surface->get_device_position(pointer, x, y, state)) return false;
    return (state & Gdk::ModifierType::BUTTON1_MASK) == Gdk::ModifierType::BUTTON1_MASK;
}

void ResizeOverlayView::finishResize() {
    if (!resizing_) return;
    // Cleared before the callback, so a call back into this method does nothing.
    resizing_ = false;
    // A press on an edge that moved nothing is no resize.
    const ContentSize size(get_width(), get_height());
    if (size == startSize_) return;
    if (onResizeEnded) onResizeEnded(size);
}

} // namespace vellquin
