#pragma once
// Drives GTK's own file chooser as Dialogs::chooseFiles shows it: waits for
// its folder's listing, selects items in its list as clicks would, and
// presses its buttons.

#include "app/Platform/PlatformTestSupport.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtkmm/filechooserdialog.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vellquin::testing {

inline Gtk::FileChooserDialog* shownChooser() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window);
        if (chooser && chooser->get_visible()) return chooser;
    }
    return nullptr;
}

// The chooser's list of the folder's items (a tree view in GTK 4.8).
inline GtkTreeView* listOf(GtkWidget* widget) {
    if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkTreeView* found = listOf(child)) return found;
    }
    return nullptr;
}

// Calls `each` with every row of the list and the name of its file.
inline void forEachListed(Gtk::FileChooserDialog& chooser,
                          const std::function<void(GtkTreeModel*, GtkTreeIter*, const std::string&)>& each) {
    GtkTreeView* list = listOf(GTK_WIDGET(chooser.gobj()));
    GtkTreeModel* model = list ? gtk_tree_view_get_model(list) : nullptr;
    if (!model) return;
    int fileColumn = -1;
    for (int column = 0; column < gtk_tree_model_get_n_columns(model) && fileColumn < 0; ++column) {
        if (g_type_is_a(gtk_tree_model_get_column_type(model, column), G_TYPE_FILE)) fileColumn = column;
    }
    if (fileColumn < 0) return;
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
        GFile* file = nullptr;
        gtk_tree_model_get(model, &iter, fileColumn, &file, -1);
        if (!file) continue;
        char* name = g_file_get_basename(file);
        each(model, &iter, name ? name : "");
        g_free(name);
        g_object_unref(file);
    }
}

// The names the chooser's list shows, in its order.
inline std::vector<std::string> listedNames(Gtk::FileChooserDialog& chooser) {
    std::vector<std::string> names;
    forEachListed(chooser, [&](GtkTreeModel*, GtkTreeIter*, const std::string& name) { names.push_back(name); });
    return names;
}

// Waits until the list shows every name, then selects exactly those, as
// clicks with Ctrl held would.
inline bool selectInList(Gtk::FileChooserDialog& chooser, const std::vector<std::string>& wanted) {
    const bool listed = iterateUntil([&] {
        std::vector<std::string> names = listedNames(chooser);
        return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        });
    });
    if (!listed) return false;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(listOf(GTK_WIDGET(chooser.gobj())));
    gtk_tree_selection_unselect_all(selection);
    forEachListed(chooser, [&](GtkTreeModel*, GtkTreeIter* iter, const std::string& name) {
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) gtk_tree_selection_select_iter(selection, iter);
    });
    return true;
}

// Presses the button that answers `response`.
inline bool press(Gtk::FileChooserDialog& chooser, Gtk::ResponseType response) {
    Gtk::Widget* button = chooser.get_widget_for_response(response);
    if (!button) return false;
    g_signal_emit_by_name(button->gobj(), "clicked");
    return true;
}

} // namespace vellquin::testing
