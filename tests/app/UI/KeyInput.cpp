#include "app/UI/KeyInput.hpp"

// GDK's X11 header brings Xlib's macros: this file compiles on its own.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <cstdlib>

namespace vellquin::testing {

bool pressKeys(Gtk::Window& window, const std::string& keys) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
    const unsigned long xid = gdk_x11_surface_get_xid(surface);
    const std::string command = "xdotool windowfocus " + std::to_string(xid) + " key --delay 20 " + keys;
    if (std::system(command.c_str()) != 0) return false;
    // xdotool is done, so the server has the presses: they come to GTK
    // before the round trip's own event; then what they set off runs.
    return xRoundTrip() && untilIdle();
}

} // namespace vellquin::testing
