#include "UI/ReadableText.hpp"

#include <gtk/gtk.h>

namespace vellquin {

namespace {

gboolean (*labelGrabFocus)(GtkWidget*) = nullptr;

// GTK 4.8 asks only the display's setting whether to select on focus: it
// is held off for this one grab.
gboolean grabWithNothingSelected(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean selects = FALSE;
    g_object_get(settings, "gtk-label-select-on-focus", &selects, nullptr);
    if (selects) g_object_set(settings, "gtk-label-select-on-focus", FALSE, nullptr);
    const gboolean grabbed = labelGrabFocus(widget);
    if (selects) g_object_set(settings, "gtk-label-select-on-focus", TRUE, nullptr);
    return grabbed;
}

} // namespace

ReadableText::ReadableText()
    : Glib::ObjectBase("VellquinReadableText"), Glib::ExtraClassInit([](void* type, void*) {
          auto* widget = GTK_WIDGET_CLASS(type);
          labelGrabFocus = GTK_WIDGET_CLASS(g_type_class_peek_parent(type))->grab_focus;
          widget->grab_focus = &grabWithNothingSelected;
      }) {
    set_use_markup(false);
    set_use_underline(false);
    set_selectable(true);
}

void ReadableText::registerType() {
    // gtkmm registers a C++ widget's type when the first one is made.
    static const bool registered = [] {
        ReadableText first;
        return true;
    }();
    (void)registered;
}

} // namespace vellquin
