/*
 * Each watched window gets one handler that quiets its surface during unrealize.
 */
#include "Platform/WindowRelease.hpp"

namespace vellquin::WindowRelease {

namespace {

// The mark lives on the window itself, so no list needs keeping.
constexpr const char* watchedKey = "vellquin-window-release";

// Before GTK's own handler, while the window still has its surface.
void unrealizing(GtkWidget* window, gpointer) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface) return;
    gdk_surface_hide(surface);
    const guint computeSize = g_signal_lookup("compute-size", GDK_TYPE_TOPLEVEL);
    // Matched by signal and by the window as user data: handlers connected with other data stay.
    g_signal_handlers_disconnect_matched(surface, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                         computeSize, 0, nullptr, nullptr, window);
}

} // namespace

void watch(GtkWindow* window) {
    if (g_object_get_data(G_OBJECT(window), watchedKey)) return;
    g_object_set_data(G_OBJECT(window), watchedKey, GINT_TO_POINTER(1));
    // Not connected as an "after" handler: "unrealize" runs its class handler last, and that one
    // drops the surface.
    g_signal_connect(window, "unrealize", G_CALLBACK(&unrealizing), nullptr);
}

} // namespace vellquin::WindowRelease
