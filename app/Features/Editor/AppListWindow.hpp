#pragma once
// The list the add-shortcut flow shows for apps: the installed desktop
// entries by name, each with its icon from GIO and a check box, so several
// are chosen by click, or by the arrows and Space. A virtualised list: rows
// are made only for the entries in view. An app already in the bar is
// marked so, and checking it is refused with a word. It answers once,
// through onAnswer: the chosen apps' ids in the list's order when the
// person presses Add (Return on a line with none checked adds that line's
// app), an empty list on Cancel or when the window is closed.

#include "Tools/Common/InstalledApp.hpp"

#include <giomm/icon.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/listview.h>
#include <gtkmm/window.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vellquin {

class AppListWindow : public Gtk::Window {
public:
    // An app's icon by its id; null when it has none.
    using IconLookup = std::function<Glib::RefPtr<Gio::Icon>(const std::string& id)>;
    // The bar the apps go to: its name and the ids of the apps already in it.
    struct Bar {
        std::string name;
        std::set<std::string> apps;
    };

    // Icons from GIO unless `icons` is given.
    AppListWindow(const std::string& message, std::vector<InstalledApp> apps, Bar bar = {}, IconLookup icons = {});

    std::function<void(std::vector<std::string>)> onAnswer;

    // For tests: the offered apps, the list and the buttons.
    const std::vector<InstalledApp>& apps() const { return apps_; }
    Gtk::ListView& list() { return list_; }
    Gtk::Button& addButton() { return add_; }
    Gtk::Button& cancelButton() { return cancel_; }
    // The chosen apps' ids, in the list's order.
    std::vector<std::string> chosen() const;
    // Whether the app at the position is in the bar already.
    bool inBar(std::size_t position) const;

private:
    void toggled(Gtk::CheckButton& check, std::size_t position);
    // Return on a line with nothing chosen: adds its app, or says the bar
    // has it.
    void addLine(Gtk::CheckButton& check, std::size_t position);
    void answer(std::vector<std::string> ids);

    std::vector<InstalledApp> apps_;
    Bar bar_;
    IconLookup icons_;
    std::vector<bool> chosen_;
    std::size_t chosenCount_ = 0;
    // Set while a row's check box is filled from the model, not by a person.
    bool binding_ = false;
    Gtk::ListView list_;
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button add_{"Add"};
    bool answered_ = false;
};

} // namespace vellquin
