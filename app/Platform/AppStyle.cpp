#include "Platform/AppStyle.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <set>
#include <string>

namespace vellquin::AppStyle {

void add(std::string_view css) {
    static std::set<std::string, std::less<>> added;
    if (added.contains(css)) return;
    auto display = Gdk::Display::get_default();
    if (!display) return;
    added.emplace(css);
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(std::string(css));
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace vellquin::AppStyle
