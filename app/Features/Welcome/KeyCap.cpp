#include "Features/Welcome/KeyCap.hpp"

#include "Platform/AppStyle.hpp"

namespace vellquin {

KeyCap::KeyCap(const std::string& text) : Gtk::Label(text) {
    AppStyle::add(".welcome-keycap { font-size: 12px; font-weight: 500; font-feature-settings: \"tnum\";"
                  " padding: 2px 6px; border-radius: 4px; background-color: alpha(currentColor, 0.1);"
                  " box-shadow: inset 0 0 0 1px alpha(currentColor, 0.18); }");
    add_css_class("welcome-keycap");
    set_use_markup(false);
    set_use_underline(false);
    set_valign(Gtk::Align::CENTER);
}

} // namespace vellquin
