#pragma once
// Owners for GLib's references: GObjectPtr<T> drops its GObject reference
// (g_object_unref), GErrorPtr frees its GError. Both hold null safely.

#include <glib-object.h>

#include <memory>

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

} // namespace vellquin
