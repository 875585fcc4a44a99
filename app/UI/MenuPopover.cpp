#include "UI/MenuPopover.hpp"

#include "UI/AccessibleNames.hpp"

namespace vellquin {

MenuPopover::MenuPopover(Gtk::Widget& owner) : owner_(owner) {
    // Unnamed, a screen reader reads the menu as "GtkPopoverMenu".
    AccessibleNames::name(popover_, "Actions");
    popover_.set_parent(owner_);
    popover_.set_has_arrow(false);
}

MenuPopover::~MenuPopover() { popover_.unparent(); }

void MenuPopover::show(const Glib::RefPtr<Gio::MenuModel>& model, Gtk::Widget& at, double x, double y) {
    close();
    // Unparented, the popover lets its surface go and makes a new one as it
    // shows.
    popover_.unparent();
    popover_.set_parent(owner_);
    double atX = x;
    double atY = y;
    at.translate_coordinates(owner_, x, y, atX, atY);
    popover_.set_menu_model(model);
    popover_.set_pointing_to(Gdk::Rectangle(static_cast<int>(atX), static_cast<int>(atY), 1, 1));
    popover_.popup();
}

} // namespace vellquin
