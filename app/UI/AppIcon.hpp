#pragma once
// The app's icon drawn in code (data/icons/com.tessaloven.Vellquin.svg): a
// blue tile with three bars of a shelf, the middle one lit. The tray item,
// the About pane, the introduction and the Manager's sidebar draw it.

#include <cairo.h>

namespace Gtk {
class DrawingArea;
}

namespace vellquin::AppIcon {

// The app's name beside its icon.
inline constexpr const char* appName = "Vellquin";

// The drawing into the square (0, 0, size, size).
void paint(cairo_t* cr, double size);
// The icon as a managed widget `size` pixels square, a picture a screen
// reader passes over.
Gtk::DrawingArea* area(int size);

} // namespace vellquin::AppIcon
