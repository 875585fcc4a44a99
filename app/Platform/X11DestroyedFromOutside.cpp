#include "Platform/X11DestroyedFromOutside.hpp"

#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {

namespace {

XErrorHandler gdkHandler = nullptr;
GdkDisplay* watchedDisplay = nullptr;

// A window of the app's that the server no longer knows: GDK sends nothing
// to a window it destroyed itself, so what it sent was sent before another
// client's destruction of it was known.
bool vanished(const XErrorEvent* error) {
    return (error->error_code == BadWindow || error->error_code == BadDrawable) &&
           gdk_x11_surface_lookup_for_display(watchedDisplay, error->resourceid);
}

int refused(Display* display, XErrorEvent* error) {
    if (watchedDisplay && vanished(error)) return 0;
    return gdkHandler ? gdkHandler(display, error) : 0;
}

void letGo(GtkWindow* window, GdkSurface* surface) {
    // As the window manager's close: the owner hides or closes the window.
    gtk_window_close(window);
    if (!gtk_widget_get_realized(GTK_WIDGET(window)) || gtk_native_get_surface(GTK_NATIVE(window)) != surface) return;
    // Still on the destroyed X window: it takes a new one, shown if it still
    // is (GTK keeps looking at a hidden window's surface, for a tooltip
    // about to show).
    const bool shown = gtk_widget_get_visible(GTK_WIDGET(window));
    if (shown) gtk_widget_set_visible(GTK_WIDGET(window), false);
    if (gtk_widget_get_realized(GTK_WIDGET(window))) gtk_widget_unrealize(GTK_WIDGET(window));
    if (shown) {
        gtk_window_present(window);
    } else {
        gtk_widget_realize(GTK_WIDGET(window));
    }
}

// A window of the app's, shown as the app holds it, on that X window.
GtkNative* heldOn(GdkDisplay* display, Window xid) {
    GdkSurface* surface = gdk_x11_surface_lookup_for_display(display, xid);
    if (!surface || gdk_surface_is_destroyed(surface)) return nullptr;
    return gtk_native_get_for_surface(surface);
}

void destroyedFromOutside(GdkDisplay* display, Window xid) {
    GtkNative* native = heldOn(display, xid);
    if (!native) return;
    GdkSurface* surface = gtk_native_get_surface(native);
    // The refusals of what was sent to it before the news came are read now,
    // while they name a window the app still holds.
    XSync(gdk_x11_display_get_xdisplay(display), False);
    g_object_ref(native);
    gdk_x11_display_error_trap_push(display);
    if (GTK_IS_WINDOW(native)) {
        letGo(GTK_WINDOW(native), surface);
    } else if (gtk_widget_get_realized(GTK_WIDGET(native))) {
        // A popover: made again as it next opens.
        gtk_widget_unrealize(GTK_WIDGET(native));
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    g_object_unref(native);
}

struct Ahead {
    GdkDisplay* display;
    Window destroyed = None;
};

// Looks through the events read and not yet taken, taking none.
Bool destroyedAhead(Display*, XEvent* event, XPointer data) {
    auto* ahead = reinterpret_cast<Ahead*>(data);
    if (ahead->destroyed == None && event->type == DestroyNotify &&
        event->xdestroywindow.window == event->xdestroywindow.event &&
        heldOn(ahead->display, event->xdestroywindow.window)) {
        ahead->destroyed = event->xdestroywindow.window;
    }
    return False;
}

// Every event, before GDK takes it. A window's destruction is taken as soon
// as it has been read, before the events that came ahead of it: the focus
// the window lost as it went made the drop panel hide, a request the server
// refused.
gboolean noticed(GdkX11Display* x11, const XEvent* event, gpointer) {
    GdkDisplay* display = GDK_DISPLAY(x11);
    Window destroyed = None;
    if (event->type == DestroyNotify && event->xdestroywindow.window == event->xdestroywindow.event) {
        destroyed = event->xdestroywindow.window;
    } else if (Display* xdisplay = gdk_x11_display_get_xdisplay(display); XEventsQueued(xdisplay, QueuedAlready) > 0) {
        Ahead ahead{display};
        XEvent unused;
        XCheckIfEvent(xdisplay, &unused, &destroyedAhead, reinterpret_cast<XPointer>(&ahead));
        destroyed = ahead.destroyed;
    }
    // Once the app let go of the surface, GDK lets it go on the event.
    if (destroyed != None) destroyedFromOutside(display, destroyed);
    return FALSE;
}

} // namespace

X11DestroyedFromOutside::X11DestroyedFromOutside() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    display_ = display;
    handler_ = g_signal_connect(display, "xevent", G_CALLBACK(&noticed), nullptr);
    watchedDisplay = display;
    gdkHandler = XSetErrorHandler(&refused);
}

X11DestroyedFromOutside::~X11DestroyedFromOutside() {
    if (!display_) return;
    g_signal_handler_disconnect(display_, handler_);
    // Handed back only while it is still ours.
    XErrorHandler current = XSetErrorHandler(gdkHandler);
    if (current != &refused) XSetErrorHandler(current);
    watchedDisplay = nullptr;
}

} // namespace vellquin
