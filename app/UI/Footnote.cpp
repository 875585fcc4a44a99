#include "UI/Footnote.hpp"

#include <pangomm/attrlist.h>

namespace vellquin {

Footnote::Footnote(const Glib::ustring& text) {
    set_use_markup(false);
    set_use_underline(false);
    set_text(text);
    set_xalign(0);
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    set_wrap(true);
    set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    set_ellipsize(Pango::EllipsizeMode::NONE);
    // A wrapping label asks for its whole text on one line; this keeps the
    // row's natural width modest so it wraps to what the form offers.
    set_max_width_chars(40);
    add_css_class("dim-label");
    Pango::AttrList attributes;
    auto smaller = Pango::Attribute::create_attr_scale(PANGO_SCALE_SMALL);
    attributes.insert(smaller);
    set_attributes(attributes);
}

} // namespace vellquin
