#include "UI/MenuPopover.hpp"

#include "UI/AccessibleNames.hpp"

#include <gdkmm/surface.h>
#include <glibmm/main.h>

namespace vellquin {

MenuPopover::MenuPopover(Gtk::Widget& owner) : owner_(owner) {
    // Unnamed, a screen reader reads the menu as "GtkPopoverMenu".
    AccessibleNames::name(popover_, "Actions");
    popover_.set_parent(owner_);
    popover_.set_has_arrow(false);
    // A menu shown under a pointer standing still (opened by keys) and
    // closed leaves GTK 4.8 sending the next press there to the hidden
    // menu: the first right-click after it did nothing. Letting the
    // surface go as the menu closes mends that; the surface object is held
    // until the next idle turn, as GTK still uses it while it finishes the
    // event that closed the menu (freed at once, a later key press crashed).
    popover_.signal_closed().connect([this] {
        if (GtkNative* native = gtk_widget_get_native(GTK_WIDGET(popover_.gobj()))) {
            if (GdkSurface* surface = gtk_native_get_surface(native)) {
                Glib::signal_idle().connect_once([held = Glib::wrap(surface, true)] {});
            }
        }
        popover_.unparent();
        popover_.set_parent(owner_);
    });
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
    AccessibleNames::menu(popover_, "Actions");
    popover_.set_pointing_to(Gdk::Rectangle(static_cast<int>(atX), static_cast<int>(atY), 1, 1));
    popover_.popup();
}

} // namespace vellquin
