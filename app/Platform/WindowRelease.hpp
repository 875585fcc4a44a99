#pragma once
// Leaves nothing of GTK's on a window's surface once the window lets go of
// it.
//
// GTK 4.8 leaves its own "compute-size" handler connected to a window's
// surface when the window is unrealized, and GDK's pending size pass for the
// surface queued; the surface lives until the X server says its window is
// gone. A window closed and freed in one turn while its surface had a pass
// queued (the window manager's answer to the close asked for one) had the
// pass run GTK's handler on the freed window ("invalid unclassed pointer in
// cast to 'GtkWindow'"), and the pass then resized an X window already
// destroyed. As the window is unrealized, its surface is hidden first, which
// drops the pass, and the handler is taken off. Watching a window again does
// nothing. Main thread only.

#include <gtk/gtk.h>

namespace vellquin::WindowRelease {

void watch(GtkWindow* window);

} // namespace vellquin::WindowRelease
