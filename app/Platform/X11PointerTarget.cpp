/*
 * Each toplevel window carries a Picked record in its GObject data, and all the handlers reach it
 * through pickedIn(). The window's motion controller writes into it the widget last picked and
 * clears it when the pointer leaves. After a layout on the window's frame clock, renew() picks
 * again at the pointer's present position and compares the result with the record. A difference
 * makes it ask the X server for a motion, which returns through the same controller. The clock is
 * followed from realize to unrealize, since it comes from the window's surface.
 */
#include "Platform/X11PointerTarget.hpp"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {

namespace {

constexpr const char* stateKey = "vellquin-pointer-target";

// What GTK last picked in a window, as the window's motion controller saw it.
struct Picked {
    // A GObject weak pointer: it turns null by itself when the widget goes. GObject keeps this
    // field's address, so a record must not be copied or moved while it is set.
    GtkWidget* widget = nullptr;
    GdkFrameClock* clock = nullptr;
    gulong layoutHandler = 0;
};

// The weak pointer is taken off before the field changes, or the old widget's end would later
// write null over a newer pick or into a freed record.
void forget(Picked& picked) {
    if (picked.widget) g_object_remove_weak_pointer(G_OBJECT(picked.widget), reinterpret_cast<gpointer*>(&picked.widget));
    picked.widget = nullptr;
}

void remember(Picked& picked, GtkWidget* widget) {
    // Also keeps the same widget from being registered twice for one later removal.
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

void laidOut(GdkFrameClock*, gpointer window) { X11PointerTarget::renew(GTK_WINDOW(window)); }

void realized(GtkWidget* window, gpointer) {
    Picked* picked = pickedIn(GTK_WINDOW(window));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!picked || !surface) return;
    // A window realized again has a new surface, so the handler on the former clock goes first.
    stopFollowingLayout(*picked);
    picked->clock = gdk_surface_get_frame_clock(surface);
    if (picked->clock) {
        // Connected after, so that plainly connected layout handlers have run and the pick sees
        // the new positions.
        picked->layoutHandler = g_signal_connect_after(picked->clock, "layout", G_CALLBACK(laidOut), window);
    }
}

void unrealized(GtkWidget* window, gpointer) {
    if (Picked* picked = pickedIn(GTK_WINDOW(window))) {
        stopFollowingLayout(*picked);
        forget(*picked);
    }
}

} // namespace

X11PointerTarget::X11PointerTarget() : windows_(gtk_window_get_toplevels()) {
    listedHandler_ = g_signal_connect(windows_, "items-changed", G_CALLBACK(&X11PointerTarget::listed), this);
    // Windows already open are handed over as if just added: with two open, position 0 and added
    // 2.
    listed(windows_, 0, 0, g_list_model_get_n_items(windows_), this);
}

// Only the list is let go here; records and handlers on windows already watched stay with those
// windows.
X11PointerTarget::~X11PointerTarget() { g_signal_handler_disconnect(windows_, listedHandler_); }

void X11PointerTarget::listed(GListModel* windows, guint position, guint, guint added, gpointer) {
    for (guint i = position; i < position + added; ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
        watch(window);
        // The list model returned a reference of its own, given back here.
        g_object_unref(window);
    }
}

void X11PointerTarget::watch(GtkWindow* window) {
    if (pickedIn(window)) return;
    // The record belongs to the window: this function runs when the window's data is cleared, and
    // disconnects the clock before the record is deleted.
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
    g_signal_connect(window, "realize", G_CALLBACK(realized), nullptr);
    g_signal_connect(window, "unrealize", G_CALLBACK(unrealized), nullptr);
    // A window realized before it was watched has already sent its signal, so the handler is
    // called by hand.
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
    // The position is relative to the surface even when the pointer is elsewhere. In a surface 300
    // wide, 299 is inside and 300 is outside.
    if (x < 0 || y < 0 || x >= gdk_surface_get_width(surface) || y >= gdk_surface_get_height(surface)) return false;
    double offsetX = 0;
    double offsetY = 0;
    // The pick wants widget coordinates, which start after the surface's offset: with an offset of
    // 20, surface x 50 becomes 30.
    gtk_native_get_surface_transform(GTK_NATIVE(window), &offsetX, &offsetY);
    GtkWidget* under = gtk_widget_pick(widget, x - offsetX, y - offsetY, GTK_PICK_DEFAULT);
    if (under == picked->widget) return false;
    // Asked once per change: the motion the warp brings remembers the pick.
    remember(*picked, under);
    XWarpPointer(gdk_x11_display_get_xdisplay(display), None, None, 0, 0, 0, 0, 0, 0);
    // Sends the request now, rather than leaving it in Xlib's output buffer.
    XFlush(gdk_x11_display_get_xdisplay(display));
    return true;
}

} // namespace vellquin
