#pragma once
// Keeps a window in the running application whenever it shows.
//
// gtkmm's Gtk::Window takes itself out of its application when it hides. A
// window kept hidden for reuse (the Manager) and shown again was then
// outside the application, and the application's shortcuts (Ctrl+W closing
// the window, Ctrl+Q, Ctrl+comma) no longer reached it. The window joins
// the application now and again each time it is shown, before it maps.
// Does nothing while no GTK application runs. Main thread only.

#include <gtkmm/window.h>

namespace vellquin::ApplicationWindows {

void join(Gtk::Window& window);

} // namespace vellquin::ApplicationWindows
