/*
 * Builds the review screen's labels, symbols and boxes as managed widgets, so each returned
 * pointer is owned by the container it is added to and callers do not delete it. The one-line
 * label is the plain label with limits on its width and height added.
 */
#include "Features/Proposals/ReviewWidgets.hpp"

#include "UI/DisplayText.hpp"
#include "UI/SymbolImage.hpp"

namespace vellquin::ReviewWidgets {

Gtk::Label* plainLabel(const std::string& text, bool secondary, const char* style) {
    auto* label = Gtk::make_managed<Gtk::Label>(DisplayText::clamped(text));
    label->set_use_markup(false);
    // With underlines on, a name such as my_file would lose its underscore to a mnemonic.
    label->set_use_underline(false);
    label->set_xalign(0);
    if (secondary) label->add_css_class("dim-label");
    if (style) label->add_css_class(style);
    return label;
}

Gtk::Label* oneLine(const std::string& text, bool secondary, const char* style) {
    Gtk::Label* label = plainLabel(text, secondary, style);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_single_line_mode(true);
    label->set_max_width_chars(60);
    return label;
}

Gtk::Widget* symbol(const std::string& name) {
    auto* image = Gtk::make_managed<SymbolImage>(name, 15, 22);
    image->set_size_request(22, 22);
    image->add_css_class("dim-label");
    return image;
}

Gtk::Box* hbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing); }
Gtk::Box* vbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing); }

} // namespace vellquin::ReviewWidgets
