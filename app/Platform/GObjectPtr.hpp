#pragma once
// Owners for GLib's references: GObjectPtr<T> drops its GObject reference
// (g_object_unref), GErrorPtr frees its GError. Both hold null safely.

#include <glib-object.h>

#include <memory>
#include <vector>

namespace vellquin {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Takes a list of objects the caller owns (transfer full), as
// g_app_info_get_all gives: each object is owned by the result, the list
// itself is freed.
template <typename T>
std::vector<GObjectPtr<T>> takeObjectList(GList* list) {
    std::vector<GObjectPtr<T>> objects;
    for (GList* node = list; node != nullptr; node = node->next) objects.emplace_back(static_cast<T*>(node->data));
    g_list_free(list);
    return objects;
}

} // namespace vellquin
