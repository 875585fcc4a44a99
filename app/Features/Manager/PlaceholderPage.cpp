/*
 * Builds a centred, fixed page of a picture, a heading and, when there is one, a line of
 * description; title_ keeps the title as it was given, while the label shows what
 * PlainText::forDisplay makes of it.
 */
#include "Features/Manager/PlaceholderPage.hpp"

#include "UI/SymbolImage.hpp"
#include "Support/PlainText.hpp"

#include <gtkmm/label.h>

namespace vellquin {

PlaceholderPage::PlaceholderPage(const std::string& symbol, const std::string& title,
                                 const std::string& description)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), title_(title) {
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    // Expanding claims the free space of the pane; without it the centre alignment would have no
    // spare room to centre the page in.
    set_hexpand(true);
    set_vexpand(true);
    auto* image = Gtk::make_managed<SymbolImage>(symbol, 40, 40);
    image->set_halign(Gtk::Align::CENTER);
    image->add_css_class("dim-label");
    append(*image);
    // Names are shown as they are: no markup, no mnemonics.
    auto* heading = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(title));
    heading->set_use_markup(false);
    heading->set_use_underline(false);
    heading->add_css_class("title-2");
    heading->set_wrap(true);
    heading->set_justify(Gtk::Justification::CENTER);
    append(*heading);
    // An empty description adds no label, so the box's spacing of 10 leaves no gap under the
    // heading.
    if (!description.empty()) {
        auto* line = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(description));
        line->set_use_markup(false);
        line->set_use_underline(false);
        line->add_css_class("dim-label");
        line->set_wrap(true);
        append(*line);
    }
}

} // namespace vellquin
