#pragma once
// A menu popped up again and again over one owner: a line's menu in the
// Manager's outline and sidebar. It shows at the point the pointer or the
// keys asked for, on a surface of its own each time: GTK 4.8 on X11 laid a
// popover shown again at another place out at the size kept from its last
// showing, a row or more short, its last rows cut off. A closed menu lets
// its surface go at once (see the constructor).
// Main thread only.

#include <giomm/menumodel.h>
#include <gtkmm/popovermenu.h>

namespace vellquin {

class MenuPopover {
public:
    explicit MenuPopover(Gtk::Widget& owner);
    ~MenuPopover();
    MenuPopover(const MenuPopover&) = delete;
    MenuPopover& operator=(const MenuPopover&) = delete;

    // Shows `model` pointing at (x, y) in `at`'s coordinates. A menu still
    // showing closes first.
    void show(const Glib::RefPtr<Gio::MenuModel>& model, Gtk::Widget& at, double x, double y);
    // Its closed signal has run when this returns.
    void close() { popover_.popdown(); }

    Gtk::PopoverMenu& popover() { return popover_; }
    Glib::SignalProxy<void()> signalClosed() { return popover_.signal_closed(); }

private:
    Gtk::Widget& owner_;
    Gtk::PopoverMenu popover_;
};

} // namespace vellquin
