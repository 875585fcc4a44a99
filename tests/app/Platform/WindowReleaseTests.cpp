// Nothing of GTK's runs on a surface its window let go of.

#include "Platform/WindowRelease.hpp"

#include "Platform/GObjectPtr.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {
namespace {

using testing::gtkReady;
using testing::iterateUntil;
using testing::untilIdle;

void showAndWait(GtkWindow* window) {
    gtk_window_present(window);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
}

// A window closed and let go of in the same turn, as a kept window is on a
// second make of its owner, while the window manager's answer to the close
// asks its surface for a size pass: the pass ran GTK's handler with the
// window freed ("invalid unclassed pointer in cast to 'GtkWindow'"). The
// window is kept alive here, so the pass would run on a live object.
TEST(WindowRelease, NoSizePassRunsOnASurfaceItsWindowLetGoOf) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    GObjectPtr<GtkWindow> window(GTK_WINDOW(g_object_ref(gtk_window_new())));
    gtk_window_set_default_size(window.get(), 320, 200);
    WindowRelease::watch(window.get());
    WindowRelease::watch(window.get());
    showAndWait(window.get());
    GObjectPtr<GdkSurface> surface(GDK_SURFACE(g_object_ref(gtk_native_get_surface(GTK_NATIVE(window.get())))));
    int passes = 0;
    g_signal_connect_after(surface.get(), "compute-size",
                           G_CALLBACK(+[](GdkToplevel*, GdkToplevelSize*, int* counted) { ++*counted; }), &passes);

    gtk_widget_set_visible(GTK_WIDGET(window.get()), false);
    // The window manager's configure after the unmap, as GDK reads it.
    gdk_surface_request_layout(surface.get());
    gtk_window_destroy(window.get());
    const guint computeSize = g_signal_lookup("compute-size", GDK_TYPE_TOPLEVEL);
    EXPECT_EQ(g_signal_handler_find(surface.get(), static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                    computeSize, 0, nullptr, nullptr, window.get()),
              0u)
        << "GTK's handler is still connected to the surface";

    // A pass on the destroyed X window would be refused by the server.
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    EXPECT_TRUE(untilIdle());
    gdk_x11_display_error_trap_pop_ignored(display);
    EXPECT_EQ(passes, 0) << "a size pass ran on the surface after its window let go of it";
}

} // namespace
} // namespace vellquin
