#pragma once
// A widget held past its window by a reference of its own: taken out of a
// window or replaced, it is not destroyed until let go. Main thread only.

#include <glib-object.h>

namespace vellquin {

template <class Widget>
class KeptWidget {
public:
    KeptWidget() = default;
    KeptWidget(const KeptWidget&) = delete;
    KeptWidget& operator=(const KeptWidget&) = delete;
    ~KeptWidget() { keep(nullptr); }

    // Holds `widget` (or nothing) in place of the one held.
    void keep(Widget* widget) {
        if (widget) g_object_ref(widget->gobj());
        // Out of a window, the last reference: the widget goes with it.
        if (widget_) g_object_unref(widget_->gobj());
        widget_ = widget;
    }
    Widget* get() const { return widget_; }

private:
    Widget* widget_ = nullptr;
};

} // namespace vellquin
