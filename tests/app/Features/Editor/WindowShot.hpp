#pragma once
// Waiting for a window's first frame, and keeping a window as GTK draws
// it, as "<VELLQUIN_EDITOR_SHOT>/<name>.png", when that folder is given.

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <string>

namespace vellquin::testing {

// Runs the main loop until the window has drawn a frame, and the frame
// after it, which draws what the first laid out.
inline void drawnOnce(Gtk::Window& window) {
    EXPECT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
    EXPECT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
}

// Nothing (and true) without the folder. The window must have been drawn.
inline bool shootWindow(Gtk::Window& window, const std::string& name) {
    const char* folder = std::getenv("VELLQUIN_EDITOR_SHOT");
    if (!folder) return true;
    GtkWidget* widget = GTK_WIDGET(window.gobj());
    GdkPaintable* paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    bool saved = false;
    if (node) {
        GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(widget)), node, nullptr);
        std::string path = folder;
        path += "/";
        path += name;
        path += ".png";
        saved = gdk_texture_save_to_png(texture, path.c_str());
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    return saved;
}

} // namespace vellquin::testing
