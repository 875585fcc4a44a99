#pragma once
// A picture of a shown widget as GTK draws it, for looking at a view by
// eye: set VELLQUIN_MANAGER_SHOT to a folder and the cases that take one
// write "<name>.png" there.

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <cstdlib>
#include <string>

namespace vellquin::testing {

inline void saveManagerShot(Gtk::Widget& widget, const std::string& name) {
    const char* folder = std::getenv("VELLQUIN_MANAGER_SHOT");
    if (!folder) return;
    // The paintable holds what the widget drew since it was made: draw once.
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    widget.queue_draw();
    nextFrame(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    const int width = widget.get_width();
    const int height = widget.get_height();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node) {
        // Nothing drawn since the paintable was made: draw the widget now.
        snapshot = gtk_snapshot_new();
        GTK_WIDGET_GET_CLASS(widget.gobj())->snapshot(widget.gobj(), snapshot);
        node = gtk_snapshot_free_to_node(snapshot);
    }
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
    if (node && renderer) {
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
        gdk_texture_save_to_png(texture, (std::string(folder) + "/" + name + ".png").c_str());
        g_object_unref(texture);
    }
    if (node) gsk_render_node_unref(node);
    g_object_unref(paintable);
}

} // namespace vellquin::testing
