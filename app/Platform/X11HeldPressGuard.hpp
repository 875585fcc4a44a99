#pragma once
// Keeps GDK's made-up motions from a window's or a popover's widgets while a
// press they took is held.
//
// After a layout GDK makes up a motion of its own (no server time), with the
// buttons as the server has them at that moment. A quick click's release
// can be at the server already and not yet read: every gesture under the
// pointer took the made-up motion for the button let go elsewhere and
// dropped the press, and the click was lost (a busy moment, a short click;
// a popover's rows as much as a window's). Such a motion is kept from the
// widgets while a press their window or popover took has not been released;
// its release follows. A real motion says again which buttons are down; a
// broken grab or an unrealized surface forgets them.
//
// Which GTK needs it: every GTK 4 read for it. GDK makes the motion after a
// window's or a popover's layout (gdk_surface_request_motion, sent from the
// frame clock's flush with GDK_CURRENT_TIME and the buttons the server
// reports), and GtkGestureSingle resets an active gesture on a motion that
// lacks its button: so in 4.8, which Debian 12 ships, and still in GTK's
// current sources. Drop it once GTK makes that motion with the buttons it
// has seen pressed, or leaves gestures alone on a motion it made up.
//
// Every window and popover the app realizes while it lives is watched, and
// every window realized before. Does nothing off X11. One per process, made
// once GTK has started. Main thread only.

#include <glib.h>

namespace vellquin {

class X11HeldPressGuard {
public:
    X11HeldPressGuard();
    ~X11HeldPressGuard();
    X11HeldPressGuard(const X11HeldPressGuard&) = delete;
    X11HeldPressGuard& operator=(const X11HeldPressGuard&) = delete;

private:
    gpointer widgetClass_;
    gulong realizeHook_ = 0;
};

} // namespace vellquin
