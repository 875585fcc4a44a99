#pragma once
// The declared layouts: data/ui/*.ui, built into the program beside the
// stylesheet. A view loads its layout in its own constructor and takes the
// widgets it fills in or follows by their ids; what changes at run time
// stays in its C++. A layout names the app's own widget types by their
// registered names ("gtkmm__CustomObject_VellquinPaneList",
// "gtkmm__CustomObject_VellquinReadableText"), which load()
// makes known first. Main thread only, with GTK started.

#include <gtkmm/builder.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace vellquin::Layout {

// Where the layouts are among the program's resources.
inline constexpr const char* folder = "/com/tessaloven/Vellquin/ui/";

// A new builder holding the objects of one layout ("general-pane.ui").
// A layout that does not build is a fault of the program: it throws.
Glib::RefPtr<Gtk::Builder> load(const std::string& file);

// The widget of that id, as T; a missing one throws.
template <class T>
T& widget(const Glib::RefPtr<Gtk::Builder>& layout, const char* id) {
    T* found = layout->get_widget<T>(id);
    if (!found) throw std::logic_error(std::string("the layout has no widget ") + id);
    return *found;
}

// The widget of that id wrapped in the app's class T, made with T(cobject,
// layout, args...); a missing one throws.
template <class T, class... Args>
T& derived(const Glib::RefPtr<Gtk::Builder>& layout, const char* id, Args&&... args) {
    T* found = Gtk::Builder::get_widget_derived<T>(layout, id, std::forward<Args>(args)...);
    if (!found) throw std::logic_error(std::string("the layout has no widget ") + id);
    return *found;
}

} // namespace vellquin::Layout
