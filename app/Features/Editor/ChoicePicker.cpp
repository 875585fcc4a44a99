#include "Features/Editor/ChoicePicker.hpp"

#include "UI/AccessibleNames.hpp"

#include <gtkmm/popover.h>

#include <algorithm>

namespace vellquin {

namespace {
// The widest a picker's title is drawn before it is ellipsized, and the
// narrowest it gives way to: a title up to that long reads whole (a form's
// row puts the picker under its text rather than squeeze it), and ten
// letters with the arrow still fit the narrowest drawer.
constexpr int pickerTitleChars = 36;
constexpr int pickerTitleMinimumChars = 10;
} // namespace

namespace {
// The radio entry shown checked, where it shows.
bool focusChosenEntry(Gtk::Widget& at) {
    static GType entryType = 0;
    if (!entryType) entryType = g_type_from_name("GtkModelButton");
    if (!at.get_mapped()) return false;
    if (entryType && G_TYPE_CHECK_INSTANCE_TYPE(at.gobj(), entryType)) {
        gboolean active = FALSE;
        g_object_get(at.gobj(), "active", &active, nullptr);
        return active && at.grab_focus();
    }
    for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) {
        if (focusChosenEntry(*child)) return true;
    }
    return false;
}
// No entry's value: the radio marks none.
const Glib::ustring choicePickerNone = "\x01";
} // namespace

ChoicePicker::ChoicePicker(std::function<void(const std::string&)> onChoose) : onChoose_(std::move(onChoose)) {
    actions_ = Gio::SimpleActionGroup::create();
    action_ = Gio::SimpleAction::create_radio_string("choose", choicePickerNone);
    action_->signal_activate().connect([this](const Glib::VariantBase& target) {
        auto value = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(target).get();
        choose(value.raw());
    });
    actions_->add_action(action_);
    insert_action_group("picker", actions_);
    set_always_show_arrow(true);
}

void ChoicePicker::setEntries(const MenuSections& sections) {
    if (built_ && sections == sections_) return;
    sections_ = sections;
    built_ = true;
    set_menu_model(sectionedMenu(sections_, "picker.choose"));
    if (Gtk::Popover* popover = get_popover()) {
        // Named after the setting it picks, once the picker has its title.
        const Glib::ustring title = AccessibleNames::pickerTitle(*this);
        AccessibleNames::menu(*popover, title.empty() ? Glib::ustring("Choices") : title);
        // The menu opens on the chosen entry: GTK's popover gives the
        // keyboard to its first entry unless one holds it as it maps.
        popover->signal_map().connect([popover] { focusChosenEntry(*popover); });
    }
    setChosen(chosen_);
}

void ChoicePicker::setChosen(const std::optional<std::string>& value, const std::string& unchosenTitle) {
    chosen_ = value;
    bool listed = false;
    for (const auto& section : sections_)
        for (const MenuEntry& entry : section) listed = listed || (value && entry.value == *value);
    action_->set_state(Glib::Variant<Glib::ustring>::create(listed ? Glib::ustring(*value) : choicePickerNone));
    std::string title = listed ? shownTitle() : unchosenTitle;
    if (get_label().raw() != title) set_label(title);
    // A long title is cut short rather than widening the form.
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(gobj())); child;) {
        if (GTK_IS_LABEL(child)) {
            gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
            gtk_label_set_max_width_chars(GTK_LABEL(child), pickerTitleChars);
            const int length = static_cast<int>(g_utf8_strlen(title.c_str(), -1));
            gtk_label_set_width_chars(GTK_LABEL(child), std::min(length, pickerTitleMinimumChars));
            break;
        }
        GtkWidget* next = gtk_widget_get_first_child(child);
        child = next ? next : gtk_widget_get_next_sibling(child);
    }
}

std::string ChoicePicker::shownTitle() const {
    if (!chosen_) return {};
    for (const auto& section : sections_)
        for (const MenuEntry& entry : section)
            if (entry.value == *chosen_) return entry.title;
    return {};
}

void ChoicePicker::choose(const std::string& value) {
    if (onChoose_) onChoose_(value);
}

} // namespace vellquin
