/*
 * Passes the focus given to a box on to the first descendant that accepts it, trying each child
 * before that child's own children.
 */
#include "UI/ListCell.hpp"

namespace vellquin {

namespace {

bool focusFirstIn(Gtk::Widget& at) {
    for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) {
        if (child->grab_focus() || focusFirstIn(*child)) return true;
    }
    return false;
}

} // namespace

ListCell::ListCell(Gtk::Orientation orientation, int spacing) : Gtk::Box(orientation, spacing) {}

bool ListCell::grab_focus_vfunc() { return focusFirstIn(*this); }

} // namespace vellquin
