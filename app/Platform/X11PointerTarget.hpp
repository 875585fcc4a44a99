#pragma once
// Keeps GTK's idea of the widget under a resting pointer true.
//
// GTK 4.8 picks the widget a press goes to when the pointer enters or moves,
// never when it presses. A window shown under a pointer that then rests (the
// Manager opened by a key or a launcher, a panel put where the pointer is)
// is laid out and placed after that pick: its rows are made, it is moved to
// its kept place. The first press then went to the widget that was there
// before, and the click it began on a row was lost. X sends no motion for a
// window that moves or changes under a still pointer.
//
// Once a window's layout has run, and once it has been placed, the widget
// under the pointer is looked up again; where it is not the one GTK last
// picked, the pointer is "moved" by nothing (a warp of zero), for which the
// X server sends a motion at where it is, and GTK picks again. Nothing is
// moved on screen. (The motions GDK makes up itself after a layout are
// X11HeldPressGuard's.)
//
// Every window of the app, made before or after, is watched. Does nothing
// off X11. One per process, made once GTK has started. Main thread only.

#include <gtk/gtk.h>

namespace vellquin {

class X11PointerTarget {
public:
    X11PointerTarget();
    ~X11PointerTarget();
    X11PointerTarget(const X11PointerTarget&) = delete;
    X11PointerTarget& operator=(const X11PointerTarget&) = delete;

    // Where the pointer rests over the window and another widget than GTK's
    // last pick is under it, asks the server for a fresh motion. True when
    // it asked.
    static bool renew(GtkWindow* window);

private:
    static void listed(GListModel* windows, guint position, guint removed, guint added, gpointer self);
    static void watch(GtkWindow* window);

    GListModel* windows_;
    gulong listedHandler_ = 0;
};

} // namespace vellquin
