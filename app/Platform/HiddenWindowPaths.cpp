#include "Platform/HiddenWindowPaths.hpp"

#include "Platform/WindowRelease.hpp"

#include <utility>

namespace vellquin {

HiddenWindowPaths::HiddenWindowPaths()
    : windows_(gtk_window_get_toplevels()), registration_([this] { tellActiveFocus(); }) {
    listedHandler_ = g_signal_connect(windows_, "items-changed", G_CALLBACK(&HiddenWindowPaths::listed), this);
    const guint count = g_list_model_get_n_items(windows_);
    for (guint i = 0; i < count; ++i) {
        GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(windows_, i)));
        g_signal_connect(window.get(), "unmap", G_CALLBACK(&HiddenWindowPaths::unmapped), this);
        WindowRelease::watch(window.get());
    }
    // A spare now, with or without windows made before (which of them were
    // shown is not known): its path puts the app on the accessibility bus
    // as it starts. Joined only with the first window shown, a panel opened
    // from the tray soon after the start came from a sender a screen reader
    // did not know yet, which dropped its showing.
    makeSpare();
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
    // ("filler") unless its role is set on it. Every window, a question or
    // GTK's own file chooser too, is a window: GTK 4.8 tells only a window
    // shown and active, and a screen reader follows no other.
    g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_WINDOW, nullptr);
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
    g_signal_connect(window, "map", G_CALLBACK(&HiddenWindowPaths::mapped), nullptr);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(&HiddenWindowPaths::activated), nullptr);
    WindowRelease::watch(window);
    // GTK lists a window as its construction ends, before anyone shows it.
    // It gets its role now and its path only as it first shows: GTK 4.8
    // tells "not showing" as a window shows, and a screen reader that
    // already held the window's states (read from the path given early)
    // kept that and spoke nothing in it. Unknown to the reader until then,
    // the window's states are read afresh. The spare after it answers a
    // stale ask meanwhile.
    g_object_set(G_OBJECT(window), "accessible-role", GTK_ACCESSIBLE_ROLE_WINDOW, nullptr);
    if (!spare_ || position(spare_.get()) < position(window)) makeSpare();
}

namespace {
constexpr const char* unannounced = "vellquin-focus-unannounced";
}

void HiddenWindowPaths::mapped(GtkWidget* window, gpointer) {
    g_object_set_data(G_OBJECT(window), unannounced, GINT_TO_POINTER(1));
    if (gtk_window_is_active(GTK_WINDOW(window))) activated(G_OBJECT(window), nullptr, nullptr);
}

void HiddenWindowPaths::activated(GObject* object, GParamSpec*, gpointer) {
    GtkWindow* window = GTK_WINDOW(object);
    if (!gtk_window_is_active(window) || !g_object_get_data(object, unannounced)) return;
    g_object_set_data(object, unannounced, nullptr);
    tellFocus(window);
}

void HiddenWindowPaths::tellFocus(GtkWindow* window) {
    // GTK 4.8 tells a screen reader of a focus set before the window shows
    // at no time, and tells it "not showing" as a window shows; a reader
    // asks afresh on a focus change. So the focus is moved off and back
    // once the shown window has the keyboard. Through the root, not
    // grab_focus: a field keeps its selection.
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    // A web view's page is the engine's own document, told to a screen
    // reader by the engine: its focus is left alone.
    if (!focus || g_str_has_prefix(G_OBJECT_TYPE_NAME(focus), "WebKit")) return;
    // Held while the root lets go of it.
    GObjectPtr<GtkWidget> held(GTK_WIDGET(g_object_ref(focus)));
    gtk_root_set_focus(GTK_ROOT(window), nullptr);
    gtk_root_set_focus(GTK_ROOT(window), held.get());
}

void HiddenWindowPaths::tellActiveFocus() {
    // What the app told before the registry took it in was dropped: a
    // window shown by then (the introduction at a first start) is told
    // again.
    const guint count = g_list_model_get_n_items(windows_);
    for (guint i = 0; i < count; ++i) {
        GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(windows_, i)));
        if (gtk_widget_get_mapped(GTK_WIDGET(window.get())) && gtk_window_is_active(window.get())) {
            tellFocus(window.get());
        }
    }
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
    // The old one goes once the loop turns: a window being destroyed unmaps
    // first, and GTK then takes out of its list the place it found the
    // window at before; a spare leaving ahead of it meanwhile would make GTK
    // drop the window after it and keep the destroyed one.
    if (old) {
        g_idle_add_once(
            [](gpointer window) {
                gtk_window_destroy(GTK_WINDOW(window));
                g_object_unref(window);
            },
            old.release());
    }
}

} // namespace vellquin
