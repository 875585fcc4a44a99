#pragma once
// Keeps the app alive when a screen reader asks for a window past the shown
// ones.
//
// GTK 4.8's accessibility root, asked for a window at an index past the shown
// ones (a screen reader holding a stale count), answers with the last window
// in GTK's list of windows, shown or not. A window that was shown and is
// hidden again has no path on the bus (GTK drops it as the window unmaps),
// and the answer, built with a null path, ends the process. The app keeps
// windows hidden for reuse (the Manager, the panels, the browser's windows),
// so the last window in GTK's list must always have a path:
// - a window gets its path as it first shows, and keeps it until it first
//   unmaps; given earlier, a screen reader read its states while hidden and
//   kept the "not showing" GTK 4.8 tells as the window shows, and spoke
//   nothing in it;
// - after every window listed, and every window that was shown and is
//   hidden again, there is a spare: a window made here, never shown, with its
//   path. When a window is listed or unmaps after the spare, a new spare goes
//   to the end of the list and the old one is destroyed as the loop next
//   turns (see makeSpare).
// A hidden window is never given its path again after it unmaps: GTK would
// announce it to screen readers at the index of a shown one, which makes
// libatspi drop the whole app from its tree. The one public call that makes
// GTK 4.8 give a window its path is a change of its focusability (made and
// undone at once). A stale ask is then answered with a window that is not
// showing, and GTK's count and list of children still leave hidden windows
// out.
//
// It also makes every window readable as one: each is given the window role
// (GTK 4.8 tells a screen reader only a window shown and active), and the
// first time a shown window has the keyboard its focus is told again, and
// once more when the accessibility registry has taken the app in (what the
// app told before that was dropped; ScreenReaderRegistration). It watches
// every window's surface as the window lets go of it (WindowRelease).
//
// The app is therefore on the accessibility bus from its start (the first
// spare is made with this), not its first window shown. One per process, made once GTK has started and
// before the app makes its windows. Main thread only.

#include "Platform/GObjectPtr.hpp"
#include "Platform/ScreenReaderRegistration.hpp"

#include <glib-object.h>
#include <gtk/gtk.h>

namespace vellquin {

class HiddenWindowPaths {
public:
    HiddenWindowPaths();
    ~HiddenWindowPaths();
    HiddenWindowPaths(const HiddenWindowPaths&) = delete;
    HiddenWindowPaths& operator=(const HiddenWindowPaths&) = delete;

private:
    static void listed(GListModel* windows, guint position, guint removed, guint added, gpointer self);
    static void unmapped(GtkWidget* window, gpointer self);
    static void mapped(GtkWidget* window, gpointer);
    static void activated(GObject* window, GParamSpec*, gpointer);
    static void give(GtkWindow* window);
    // Moves the window's focus off and back, so a screen reader reads it.
    static void tellFocus(GtkWindow* window);
    void tellActiveFocus();
    void watch(GtkWindow* window);
    // Where the window is in GTK's list, or -1.
    int position(GtkWindow* window) const;
    void makeSpare();

    GListModel* windows_;
    gulong listedHandler_ = 0;
    GObjectPtr<GtkWindow> spare_;
    bool making_ = false;
    ScreenReaderRegistration registration_;
};

} // namespace vellquin
