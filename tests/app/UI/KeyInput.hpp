#pragma once
// Real key presses for a window on the test display: the window takes the
// X input focus and xdotool types through XTest, so the presses reach GTK
// as a person's do. Also where the keyboard focus is, as a screen reader
// would say it.

#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <string>

namespace vellquin::testing {

// Presses the keys (xdotool's names, "Tab shift+Tab Return") in order and
// returns once GTK has taken them in and run what they set off.
bool pressKeys(Gtk::Window& window, const std::string& keys);

// Whether the keyboard focus is on the control of this role and name, or
// in it (a field's text).
inline bool focusIsOn(Gtk::Window& window, GtkAccessibleRole role, const char* name) {
    GtkWidget* target = findByRole(GTK_WIDGET(window.gobj()), role, name);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window.gobj()));
    return target && focus && (focus == target || gtk_widget_is_ancestor(focus, target));
}

} // namespace vellquin::testing
