#pragma once
// The declared layouts: GtkBuilder files in data/ui/, built into the
// program beside the stylesheet. A view loads its file and takes the
// widgets it works with by their ids; what changes while it runs (rows,
// pages, tabs) it still makes itself. Main thread only.

#include <gtkmm/builder.h>

namespace vellquin::Layout {

// The layout `name` (e.g. "manager-view.ui"). A missing file or a fault in
// it is the program's own: it stops there.
Glib::RefPtr<Gtk::Builder> load(const char* name);

[[noreturn]] void missing(const char* id);

// The widget of this id and type in the layout; its absence stops the
// program, as a missing file does.
template <class T> T& get(const Glib::RefPtr<Gtk::Builder>& layout, const char* id) {
    T* object = layout->get_widget<T>(id);
    if (!object) missing(id);
    return *object;
}

} // namespace vellquin::Layout
