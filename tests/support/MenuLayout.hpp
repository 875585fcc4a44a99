/*
 * Unpacks a menu layout into plain rows in layout order, taking the root's direct children and
 * leaving out their submenus.
 */
#pragma once

// The root's rows of a DBusMenu layout ("(u(ia{sv}av))"), as a tray host
// reads them from GetLayout.

#include <glibmm/variant.h>

#include <string>
#include <vector>

namespace vellquin::testing {

struct MenuRow {
    gint32 id = 0;
    std::string label;
    bool hasImage = false;
};

inline std::vector<MenuRow> menuRows(const Glib::VariantBase& layout) {
    std::vector<MenuRow> rows;
    guint32 revision = 0;
    GVariant* root = nullptr;
    // The "@" formats hand back new references, which is why root, and properties below, are
    // unreferenced by hand.
    g_variant_get(const_cast<GVariant*>(layout.gobj()), "(u@(ia{sv}av))", &revision, &root);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        // Children of an "av" array are boxed in a variant, which is opened before its fields can
        // be read.
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        MenuRow row;
        GVariant* properties = nullptr;
        g_variant_get(child, "(i@a{sv}@av)", &row.id, &properties, nullptr);
        const gchar* text = nullptr;
        // "&s" borrows the text from properties, so it is copied before that is released; a
        // missing label stays empty.
        if (g_variant_lookup(properties, "label", "&s", &text)) row.label = text;
        GVariant* image = g_variant_lookup_value(properties, "icon-data", G_VARIANT_TYPE_BYTESTRING);
        row.hasImage = image && g_variant_get_size(image) > 0;
        if (image) g_variant_unref(image);
        rows.push_back(std::move(row));
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    return rows;
}

} // namespace vellquin::testing
