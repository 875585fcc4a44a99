#include "Platform/X11PointerTarget.hpp"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {

namespace {

constexpr const char* stateKey = "vellquin-pointer-target";

// What GTK last picked in a window, as the window's motion controller saw it,
// and the buttons pressed in it whose release has not come yet.
struct Picked {
    GtkWidget* widget = nullptr;
    GdkFrameClock* clock = nullptr;
    gulong layoutHandler = 0;
    unsigned held = 0;
};

constexpr unsigned everyButton = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK |
                                 GDK_BUTTON5_MASK;

void forget(Picked& picked) {
    if (picked.widget) g_object_remove_weak_pointer(G_OBJECT(picked.widget), reinterpret_cast<gpointer*>(&picked.widget));
    picked.widget = nullptr;
}

void remember(Picked& picked, GtkWidget* widget) {
    if (picked.widget == widget) return;
    forget(picked);
    picked.widget = widget;
    if (widget) g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&picked.widget));
}

void stopFollowingLayout(Picked& picked) {
    if (picked.clock && picked.layoutHandler) g_signal_handler_disconnect(picked.clock, picked.layoutHandler);
    picked.clock = nullptr;
    picked.layoutHandler = 0;
}

Picked* pickedIn(GtkWindow* window) { return static_cast<Picked*>(g_object_get_data(G_OBJECT(window), stateKey)); }

void pointerAt(GtkEventControllerMotion* motion, double x, double y, gpointer) {
    GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(motion));
    if (Picked* picked = pickedIn(GTK_WINDOW(window))) remember(*picked, gtk_widget_pick(window, x, y, GTK_PICK_DEFAULT));
}

void pointerLeft(GtkEventControllerMotion* motion, gpointer) {
    GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(motion));
    if (Picked* picked = pickedIn(GTK_WINDOW(window))) forget(*picked);
}

gboolean pointerEvent(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer) {
    GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    Picked* picked = pickedIn(GTK_WINDOW(window));
    if (!picked) return FALSE;
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: {
        const guint button = gdk_button_event_get_button(event);
        if (button < 1 || button > 5) return FALSE;
        const unsigned mask = static_cast<unsigned>(GDK_BUTTON1_MASK) << (button - 1);
        if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS) {
            picked->held |= mask;
        } else {
            picked->held &= ~mask;
        }
        return FALSE;
    }
    case GDK_GRAB_BROKEN: picked->held = 0; return FALSE;
    case GDK_MOTION_NOTIFY: break;
    default: return FALSE;
    }
    const unsigned buttons = static_cast<unsigned>(gdk_event_get_modifier_state(event)) & everyButton;
    // A motion from the server says which buttons are down as it moved.
    if (gdk_event_get_time(event) != GDK_CURRENT_TIME) {
        picked->held &= buttons;
        return FALSE;
    }
    // One GDK makes up after a layout, with the buttons read from the
    // server now: a quick click's release may be there already, not yet
    // read. Every gesture under the pointer took it for a button let go
    // elsewhere and dropped the press, so the click was lost. The release
    // itself is on its way.
    return (picked->held & ~buttons) != 0 ? TRUE : FALSE;
}

void laidOut(GdkFrameClock*, gpointer window) { X11PointerTarget::renew(GTK_WINDOW(window)); }

void realized(GtkWidget* window, gpointer) {
    Picked* picked = pickedIn(GTK_WINDOW(window));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!picked || !surface) return;
    stopFollowingLayout(*picked);
    picked->clock = gdk_surface_get_frame_clock(surface);
    if (picked->clock) {
        picked->layoutHandler = g_signal_connect_after(picked->clock, "layout", G_CALLBACK(laidOut), window);
    }
}

void unrealized(GtkWidget* window, gpointer) {
    if (Picked* picked = pickedIn(GTK_WINDOW(window))) {
        stopFollowingLayout(*picked);
        forget(*picked);
        picked->held = 0;
    }
}

} // namespace

X11PointerTarget::X11PointerTarget() : windows_(gtk_window_get_toplevels()) {
    listedHandler_ = g_signal_connect(windows_, "items-changed", G_CALLBACK(&X11PointerTarget::listed), this);
    listed(windows_, 0, 0, g_list_model_get_n_items(windows_), this);
}

X11PointerTarget::~X11PointerTarget() { g_signal_handler_disconnect(windows_, listedHandler_); }

void X11PointerTarget::listed(GListModel* windows, guint position, guint, guint added, gpointer) {
    for (guint i = position; i < position + added; ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
        watch(window);
        g_object_unref(window);
    }
}

void X11PointerTarget::watch(GtkWindow* window) {
    if (pickedIn(window)) return;
    g_object_set_data_full(G_OBJECT(window), stateKey, new Picked(), [](gpointer data) {
        auto* picked = static_cast<Picked*>(data);
        stopFollowingLayout(*picked);
        forget(*picked);
        delete picked;
    });
    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "enter", G_CALLBACK(pointerAt), nullptr);
    g_signal_connect(motion, "motion", G_CALLBACK(pointerAt), nullptr);
    g_signal_connect(motion, "leave", G_CALLBACK(pointerLeft), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(window), motion);
    // Before any of the window's widgets sees the pointer's events.
    if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) {
        GtkEventController* buttons = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(buttons, GTK_PHASE_CAPTURE);
        g_signal_connect(buttons, "event", G_CALLBACK(pointerEvent), nullptr);
        gtk_widget_add_controller(GTK_WIDGET(window), buttons);
    }
    g_signal_connect(window, "realize", G_CALLBACK(realized), nullptr);
    g_signal_connect(window, "unrealize", G_CALLBACK(unrealized), nullptr);
    if (gtk_widget_get_realized(GTK_WIDGET(window))) realized(GTK_WIDGET(window), nullptr);
}

bool X11PointerTarget::renew(GtkWindow* window) {
    Picked* picked = pickedIn(window);
    GtkWidget* widget = GTK_WIDGET(window);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!picked || !surface || !gtk_widget_get_mapped(widget) || !GDK_IS_X11_SURFACE(surface)) return false;
    GdkDisplay* display = gdk_surface_get_display(surface);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    double x = 0;
    double y = 0;
    if (!pointer || !gdk_surface_get_device_position(surface, pointer, &x, &y, nullptr)) return false;
    if (x < 0 || y < 0 || x >= gdk_surface_get_width(surface) || y >= gdk_surface_get_height(surface)) return false;
    double offsetX = 0;
    double offsetY = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window), &offsetX, &offsetY);
    GtkWidget* under = gtk_widget_pick(widget, x - offsetX, y - offsetY, GTK_PICK_DEFAULT);
    if (under == picked->widget) return false;
    // Asked once per change: the motion the warp brings remembers the pick.
    remember(*picked, under);
    XWarpPointer(gdk_x11_display_get_xdisplay(display), None, None, 0, 0, 0, 0, 0, 0);
    XFlush(gdk_x11_display_get_xdisplay(display));
    return true;
}

} // namespace vellquin
