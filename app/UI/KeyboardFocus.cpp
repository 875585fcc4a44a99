#include "UI/KeyboardFocus.hpp"

#include <gtkmm/widget.h>

namespace vellquin::KeyboardFocus {

namespace {

// The focus as GTK holds it, read without wrapping: its C++ wrapper may be
// gone. Null when none or no longer a widget.
GtkWidget* heldFocus(GtkRoot* root) {
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && GTK_IS_WIDGET(focus) ? focus : nullptr;
}

// The focus when it is on a widget still in the window.
GtkWidget* rawFocus(GtkRoot* root) {
    GtkWidget* focus = heldFocus(root);
    return focus && gtk_widget_get_root(focus) == root ? focus : nullptr;
}

bool holds(GtkWidget* focus, const Gtk::Widget& widget) {
    GtkWidget* own = const_cast<GtkWidget*>(widget.gobj());
    return focus && (focus == own || gtk_widget_is_ancestor(focus, own));
}

} // namespace

Gtk::Widget* current(const Gtk::Widget& inside) {
    GtkWidget* focus = rawFocus(gtk_widget_get_root(const_cast<GtkWidget*>(inside.gobj())));
    return focus ? Glib::wrap(focus) : nullptr;
}

bool isWithin(const Gtk::Widget& widget) {
    return holds(rawFocus(gtk_widget_get_root(const_cast<GtkWidget*>(widget.gobj()))), widget);
}

void release(Gtk::Widget& leaving) {
    GtkRoot* root = gtk_widget_get_root(leaving.gobj());
    // Also a focus on a widget already gone from the window goes.
    GtkWidget* focus = heldFocus(root);
    if (focus && (gtk_widget_get_root(focus) != root || holds(focus, leaving))) gtk_root_set_focus(root, nullptr);
}

} // namespace vellquin::KeyboardFocus
