#pragma once
// A pop-up picker of entries in sections with separators between them: a
// menu button whose label is the chosen entry's title, over a menu built by
// sectionedMenu. It keeps no choice of its own: the owner tells it which
// value is chosen (none: no entry reads as chosen and the label shows
// `unchosenTitle`) and hears each entry the person picks.

#include "Platform/MenuModel.hpp"

#include <giomm/simpleactiongroup.h>
#include <gtkmm/menubutton.h>

#include <functional>
#include <optional>
#include <string>

namespace vellquin {

class ChoicePicker : public Gtk::MenuButton {
public:
    explicit ChoicePicker(std::function<void(const std::string&)> onChoose);

    // Rebuilds the menu only when the entries differ.
    void setEntries(const MenuSections& sections);
    void setChosen(const std::optional<std::string>& value, const std::string& unchosenTitle = "");

    const MenuSections& entries() const { return sections_; }
    const std::optional<std::string>& chosen() const { return chosen_; }
    std::string shownTitle() const;
    // What a click on the entry of that value does.
    void choose(const std::string& value);

private:
    std::function<void(const std::string&)> onChoose_;
    MenuSections sections_;
    bool built_ = false;
    std::optional<std::string> chosen_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    Glib::RefPtr<Gio::SimpleAction> action_;
};

} // namespace vellquin
