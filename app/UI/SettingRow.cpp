#include "UI/SettingRow.hpp"

#include "UI/AccessibleNames.hpp"

namespace vellquin {

namespace {
// The narrowest the description is drawn: about a third of a form's width.
constexpr int descriptionMinimumChars = 14;
} // namespace

SettingRow::SettingRow(const Glib::ustring& title, const Glib::ustring& description, Gtk::Widget& control)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), label_(Gtk::Orientation::VERTICAL, 2), description_(description),
      control_(control) {
    title_.set_use_markup(false);
    title_.set_use_underline(false);
    title_.set_text(title);
    title_.set_xalign(0);
    // Title and description wrap, so the control keeps its room in a
    // narrow form and the words are not squeezed into a sliver beside it.
    title_.set_wrap(true);
    title_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    description_.set_width_chars(descriptionMinimumChars);

    label_.set_margin_top(3);
    label_.set_margin_bottom(3);
    label_.set_hexpand(true);
    label_.set_valign(Gtk::Align::CENTER);
    label_.append(title_);
    label_.append(description_);
    append(label_);

    control_.set_halign(Gtk::Align::END);
    control_.set_valign(Gtk::Align::CENTER);
    control_.set_hexpand(false);
    append(control_);
    AccessibleNames::labelledBy(control_, title_);
    if (!description.empty())
        gtk_accessible_update_relation(GTK_ACCESSIBLE(control_.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                       description_.gobj(), nullptr, -1);
}

} // namespace vellquin
