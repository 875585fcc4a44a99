#include "UI/SettingRow.hpp"

#include "UI/AccessibleNames.hpp"

#include <gtkmm/dropdown.h>
#include <gtkmm/switch.h>

#include <stdexcept>

namespace vellquin {

namespace {
// The narrowest the description is drawn: about a third of a form's width.
constexpr int descriptionMinimumChars = 14;

Gtk::DropDown* dropDownIn(Gtk::Widget& control) {
    if (auto* picker = dynamic_cast<Gtk::DropDown*>(&control)) return picker;
    for (Gtk::Widget* child = control.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* picker = dropDownIn(*child)) return picker;
    }
    return nullptr;
}
} // namespace

SettingRow::SettingRow(const Glib::ustring& title, const Glib::ustring& description, Gtk::Widget& control)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), label_(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2)),
      title_(Gtk::make_managed<Gtk::Label>()), description_(Gtk::make_managed<Footnote>(description)),
      control_(&control) {
    title_->set_use_markup(false);
    title_->set_use_underline(false);
    title_->set_text(title);
    title_->set_xalign(0);
    // Title and description wrap, so the control keeps its room in a
    // narrow form and the words are not squeezed into a sliver beside it.
    title_->set_wrap(true);
    title_->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    description_->set_width_chars(descriptionMinimumChars);

    label_->set_margin_top(3);
    label_->set_margin_bottom(3);
    label_->set_hexpand(true);
    label_->set_valign(Gtk::Align::CENTER);
    label_->append(*title_);
    label_->append(*description_);
    append(*label_);

    control_->set_halign(Gtk::Align::END);
    control_->set_valign(Gtk::Align::CENTER);
    control_->set_hexpand(false);
    append(*control_);
    place();
}

SettingRow::SettingRow(BaseObjectType* row, const Glib::RefPtr<Gtk::Builder>&) : Gtk::Box(row) {
    label_ = dynamic_cast<Gtk::Box*>(get_first_child());
    control_ = get_last_child();
    if (!label_ || !control_ || control_ == label_ || !label_->get_first_child()) {
        throw std::logic_error("a declared setting row is its label column and its control");
    }
    title_ = dynamic_cast<Gtk::Label*>(label_->get_first_child());
    description_ = dynamic_cast<Gtk::Label*>(label_->get_last_child());
    if (!title_ || !description_ || title_ == description_) {
        throw std::logic_error("a declared setting row's label column is its title and its description");
    }
    place();
}

SettingRow::~SettingRow() {
    for (auto& connection : followed_) connection.disconnect();
}

void SettingRow::place() {
    AccessibleNames::labelledBy(*control_, *title_);
    if (!description_->get_text().empty())
        gtk_accessible_update_relation(GTK_ACCESSIBLE(control_->gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                       description_->gobj(), nullptr, -1);
}

void SettingRow::show() {
    showing_ = true;
    show_();
    showing_ = false;
}

void SettingRow::bindSwitch(std::function<bool()> read, std::function<void(bool)> write) {
    auto* toggle = dynamic_cast<Gtk::Switch*>(control_);
    if (!toggle) throw std::logic_error("the row's control is not a switch");
    show_ = [toggle, read] { toggle->set_active(read()); };
    // GTK tells of the switch shown back after a refused write only once
    // this handler returns: the switch showing the stored value is no write.
    toggle->property_active().signal_changed().connect([this, toggle, read, write = std::move(write)] {
        if (showing_ || toggle->get_active() == read()) return;
        write(toggle->get_active());
        show();
    });
    show();
}

void SettingRow::bindChoice(std::function<guint()> read, std::function<void(guint)> write) {
    Gtk::DropDown* picker = dropDownIn(*control_);
    if (!picker) throw std::logic_error("the row has no drop-down");
    show_ = [picker, read] { picker->set_selected(read()); };
    picker->property_selected().signal_changed().connect([this, picker, read, write = std::move(write)] {
        if (showing_ || picker->get_selected() == read()) return;
        write(picker->get_selected());
        show();
    });
    show();
}

} // namespace vellquin
