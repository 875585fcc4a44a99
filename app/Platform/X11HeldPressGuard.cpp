#include "Platform/X11HeldPressGuard.hpp"

#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {

namespace {

constexpr const char* heldKey = "vellquin-held-buttons";

constexpr unsigned everyButton = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK |
                                 GDK_BUTTON5_MASK;

// The buttons pressed in a window or popover whose release has not come yet.
struct Held {
    unsigned buttons = 0;
};

Held* heldIn(GtkWidget* native) { return static_cast<Held*>(g_object_get_data(G_OBJECT(native), heldKey)); }

gboolean pointerEvent(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer) {
    Held* held = heldIn(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
    if (!held) return FALSE;
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: {
        const guint button = gdk_button_event_get_button(event);
        if (button < 1 || button > 5) return FALSE;
        const unsigned mask = static_cast<unsigned>(GDK_BUTTON1_MASK) << (button - 1);
        if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS) {
            held->buttons |= mask;
        } else {
            held->buttons &= ~mask;
        }
        return FALSE;
    }
    case GDK_GRAB_BROKEN: held->buttons = 0; return FALSE;
    case GDK_MOTION_NOTIFY: break;
    default: return FALSE;
    }
    const unsigned buttons = static_cast<unsigned>(gdk_event_get_modifier_state(event)) & everyButton;
    // A motion from the server says which buttons are down as it moved.
    if (gdk_event_get_time(event) != GDK_CURRENT_TIME) {
        held->buttons &= buttons;
        return FALSE;
    }
    // One GDK made up, with the buttons read from the server now: a quick
    // click's release may be there already, not yet read, and the gestures
    // would drop the press. The release itself is on its way.
    return (held->buttons & ~buttons) != 0 ? TRUE : FALSE;
}

void unrealized(GtkWidget* native, gpointer) {
    if (Held* held = heldIn(native)) held->buttons = 0;
}

// A window or a popover: a capture-phase controller on it sees the
// pointer's events before any of its widgets.
void guard(GtkWidget* native) {
    if (heldIn(native) || !GDK_IS_X11_DISPLAY(gtk_widget_get_display(native))) return;
    g_object_set_data_full(G_OBJECT(native), heldKey, new Held(),
                           [](gpointer data) { delete static_cast<Held*>(data); });
    GtkEventController* buttons = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(buttons, GTK_PHASE_CAPTURE);
    g_signal_connect(buttons, "event", G_CALLBACK(pointerEvent), nullptr);
    gtk_widget_add_controller(native, buttons);
    g_signal_connect(native, "unrealize", G_CALLBACK(unrealized), nullptr);
}

gboolean realizing(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count > 0) {
        auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
        if (GTK_IS_NATIVE(widget)) guard(widget);
    }
    return TRUE;
}

} // namespace

X11HeldPressGuard::X11HeldPressGuard() : widgetClass_(g_type_class_ref(GTK_TYPE_WIDGET)) {
    // Popovers have no list of their own: each native is taken as it is
    // realized, before it can take a press. (The class holds the signal:
    // it may not have been made yet.)
    realizeHook_ = g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, realizing, nullptr,
                                              nullptr);
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
        if (gtk_widget_get_realized(window)) guard(window);
        g_object_unref(window);
    }
}

X11HeldPressGuard::~X11HeldPressGuard() {
    g_signal_remove_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), realizeHook_);
    g_type_class_unref(widgetClass_);
}

} // namespace vellquin
