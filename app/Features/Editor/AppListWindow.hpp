#pragma once
// The list the add-shortcut flow shows for apps: the installed desktop
// entries by name, each with its icon from GIO, several chosen at once. A
// virtualised list: rows are made only for the entries in view. It answers
// once, through onAnswer: the chosen apps' ids in the list's order when the
// person presses Add, an empty list on Cancel or when the window is closed.

#include "Tools/Common/InstalledApp.hpp"

#include <giomm/icon.h>
#include <gtkmm/button.h>
#include <gtkmm/listview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <vector>

namespace vellquin {

class AppListWindow : public Gtk::Window {
public:
    // An app's icon by its id; null when it has none.
    using IconLookup = std::function<Glib::RefPtr<Gio::Icon>(const std::string& id)>;

    // Icons from GIO unless `icons` is given.
    AppListWindow(const std::string& message, std::vector<InstalledApp> apps, IconLookup icons = {});

    std::function<void(std::vector<std::string>)> onAnswer;

    // For tests: the offered apps, the list, its selection and the buttons.
    const std::vector<InstalledApp>& apps() const { return apps_; }
    Gtk::ListView& list() { return list_; }
    const Glib::RefPtr<Gtk::MultiSelection>& selection() const { return selection_; }
    Gtk::Button& addButton() { return add_; }
    Gtk::Button& cancelButton() { return cancel_; }
    // The chosen apps' ids, in the list's order.
    std::vector<std::string> chosen() const;

private:
    void answer(std::vector<std::string> ids);

    std::vector<InstalledApp> apps_;
    IconLookup icons_;
    Glib::RefPtr<Gtk::MultiSelection> selection_;
    Gtk::ListView list_;
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button add_{"Add"};
    bool answered_ = false;
};

} // namespace vellquin
