#include "Platform/Rendering.hpp"

#include <gdk/gdk.h>
#include <glib.h>

#include <string_view>

namespace vellquin::Rendering {

bool drawsWithoutGL(const char* gdkDebug, const char* gskRenderer) {
    return gdkDebug == nullptr && (gskRenderer == nullptr || std::string_view(gskRenderer) == "cairo");
}

bool prepare() {
    if (!drawsWithoutGL(g_getenv("GDK_DEBUG"), g_getenv("GSK_RENDERER"))) return false;
    g_setenv("GDK_DEBUG", "gl-disable", TRUE);
    return true;
}

void finish() {
    g_unsetenv("GDK_DEBUG");
    // GSK's first choice is the renderer named on the display; without it
    // every window would try GL first and log its failure.
    if (GdkDisplay* display = gdk_display_get_default()) {
        g_object_set_data(G_OBJECT(display), "gsk-renderer", const_cast<char*>("cairo"));
    }
}

} // namespace vellquin::Rendering
