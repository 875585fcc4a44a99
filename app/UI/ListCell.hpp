#pragma once
// The box a list's line is made in, which gives the focus it is given to
// the first control inside it. GTK 4.8's list gives the focus as Tab
// enters and as the arrows move to the line's child, and a plain box took
// none: the keyboard never reached the controls in the lines. Main thread
// only.

#include <gtkmm/box.h>

namespace vellquin {

class ListCell : public Gtk::Box {
public:
    explicit ListCell(Gtk::Orientation orientation = Gtk::Orientation::HORIZONTAL, int spacing = 0);

protected:
    bool grab_focus_vfunc() override;
};

} // namespace vellquin
