#include "Platform/HiddenWindowPaths.hpp"

#include <utility>

namespace vellquin {

HiddenWindowPaths::HiddenWindowPaths() : windows_(gtk_window_get_toplevels()) {
    listedHandler_ = g_signal_connect(windows_, "items-changed", G_CALLBACK(&HiddenWindowPaths::listed), this);
    bool hidden = false;
    const guint count = g_list_model_get_n_items(windows_);
    for (guint i = 0; i < count; ++i) {
        GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(windows_, i)));
        g_signal_connect(window.get(), "unmap", G_CALLBACK(&HiddenWindowPaths::unmapped), this);
        hidden = hidden || !gtk_widget_get_mapped(GTK_WIDGET(window.get()));
    }
    // Windows made before: which of them were shown is not known.
    if (hidden) makeSpare();
}

HiddenWindowPaths::~HiddenWindowPaths() {
    g_signal_handler_disconnect(windows_, listedHandler_);
    const guint count = g_list_model_get_n_items(windows_);
    for (guint i = 0; i < count; ++i) {
        GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(windows_, i)));
        g_signal_handlers_disconnect_by_data(window.get(), this);
    }
    if (spare_) gtk_window_destroy(spare_.get());
}

void HiddenWindowPaths::give(GtkWindow* window) {
    // GTK 4.8 gives a rooted widget's accessible object its path when a
    // platform state of it changes; focusability is the one a program can
    // change, and a window is its own root.
    GtkWidget* widget = GTK_WIDGET(window);
    // Given its path this early, a window is read as a plain widget
    // ("filler"), not a window or dialog, unless its role is set on it.
    g_object_set(widget, "accessible-role", gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)), nullptr);
    const gboolean focusable = gtk_widget_get_focusable(widget);
    gtk_widget_set_focusable(widget, !focusable);
    gtk_widget_set_focusable(widget, focusable);
}

void HiddenWindowPaths::listed(GListModel* windows, guint position, guint, guint added, gpointer data) {
    auto* self = static_cast<HiddenWindowPaths*>(data);
    if (self->making_) return;
    for (guint i = position; i < position + added; ++i) {
        GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(windows, i)));
        self->watch(window.get());
    }
}

void HiddenWindowPaths::watch(GtkWindow* window) {
    g_signal_connect(window, "unmap", G_CALLBACK(&HiddenWindowPaths::unmapped), this);
    // GTK lists a window as its construction ends, before anyone shows it.
    give(window);
}

void HiddenWindowPaths::unmapped(GtkWidget* window, gpointer data) {
    auto* self = static_cast<HiddenWindowPaths*>(data);
    if (self->spare_ && self->position(self->spare_.get()) > self->position(GTK_WINDOW(window))) return;
    self->makeSpare();
}

int HiddenWindowPaths::position(GtkWindow* window) const {
    const guint count = g_list_model_get_n_items(windows_);
    for (guint i = 0; i < count; ++i) {
        GObjectPtr<GObject> item(static_cast<GObject*>(g_list_model_get_item(windows_, i)));
        if (item.get() == G_OBJECT(window)) return static_cast<int>(i);
    }
    return -1;
}

void HiddenWindowPaths::makeSpare() {
    making_ = true;
    GObjectPtr<GtkWindow> made(GTK_WINDOW(g_object_ref(gtk_window_new())));
    making_ = false;
    give(made.get());
    GObjectPtr<GtkWindow> old = std::exchange(spare_, std::move(made));
    if (old) gtk_window_destroy(old.get());
}

} // namespace vellquin
