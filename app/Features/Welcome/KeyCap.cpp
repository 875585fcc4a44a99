/*
 * A styled label with markup and mnemonics off, so "<" and "_" show as typed.
 */
#include "Features/Welcome/KeyCap.hpp"

namespace vellquin {

KeyCap::KeyCap(const std::string& text) : Gtk::Label(text) {
    add_css_class("welcome-keycap");
    set_use_markup(false);
    set_use_underline(false);
    set_valign(Gtk::Align::CENTER);
}

} // namespace vellquin
