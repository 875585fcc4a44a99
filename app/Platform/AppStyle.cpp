/*
 * Puts the built-in stylesheet on the default display once; load() registers the resources first,
 * as the provider reads its CSS from them.
 */
#include "Platform/AppStyle.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

extern "C" void vellquin_interface_register_resource(void);

namespace vellquin::AppStyle {

void registerResources() {
    // The lambda runs at the first call; later calls find the static already set.
    static const bool registered = [] {
        vellquin_interface_register_resource();
        return true;
    }();
    (void)registered;
}

void load() {
    static bool loaded = false;
    if (loaded) return;
    auto display = Gdk::Display::get_default();
    if (!display) return;
    registerResources();
    loaded = true;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_resource(stylesheetPath);
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace vellquin::AppStyle
