/*
 * Pops up a menu at the pointer by hanging a GTK popover on a tiny undecorated window. show()
 * closes the menu before it, builds the model and its actions from the items, then presents the
 * window and opens the popover. Choosing a row or dismissing the popover closes it, and its closed
 * signal leads to close(). The action callbacks refer to the Showing, so close() leaves its
 * deletion to an idle turn.
 */
#include "Platform/PopupMenu.hpp"

#include "Platform/X11Placement.hpp"

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

namespace vellquin {

struct PopupMenu::Showing {
    Gtk::Window window;
    Gtk::Box anchor;
    Gtk::PopoverMenu popover;
    Glib::RefPtr<Gio::SimpleActionGroup> actions = Gio::SimpleActionGroup::create();
    // One entry per row without children, at every depth; the position is the number in the
    // action's name.
    std::vector<std::function<void()>> clicks;
};

namespace {

// Menu labels take underscores as access-key marks; rows are plain text.
Glib::ustring plain(const std::string& label) {
    std::string text;
    for (char c : label) {
        text += c;
        if (c == '_') text += '_';
    }
    return text;
}

Glib::RefPtr<Gio::Menu> build(const std::vector<TrayMenuItem>& items, PopupMenu::Showing& showing);

} // namespace

namespace {

Glib::RefPtr<Gio::Menu> build(const std::vector<TrayMenuItem>& items, PopupMenu::Showing& showing) {
    auto menu = Gio::Menu::create();
    auto section = Gio::Menu::create();
    for (const TrayMenuItem& item : items) {
        if (!item.visible) continue;
        if (item.type == TrayMenuItem::Type::separator) {
            // Only a section with rows is added, so leading or doubled separators leave no trace.
            if (section->get_n_items() > 0) menu->append_section(section);
            section = Gio::Menu::create();
            continue;
        }
        if (!item.children.empty()) {
            section->append_submenu(plain(item.label), build(item.children, showing));
            continue;
        }
        const std::string name = "row" + std::to_string(showing.clicks.size());
        showing.clicks.push_back(item.onClicked);
        const std::size_t index = showing.clicks.size() - 1;
        Glib::RefPtr<Gio::SimpleAction> action;
        // Captures the position, not the element's address, because the vector may move its
        // elements as later rows are added.
        auto activate = [&showing, index](const Glib::VariantBase&) {
            // Copied, since the Showing may be deleted before the idle call runs the click.
            auto click = showing.clicks[index];
            showing.popover.popdown();
            // After the menu has gone, so a click may show a window or
            // another menu.
            if (click) Glib::signal_idle().connect_once(click);
        };
        if (item.toggleType != TrayMenuItem::ToggleType::none) {
            action = Gio::SimpleAction::create_bool(name, item.toggled);
        } else {
            action = Gio::SimpleAction::create(name);
        }
        action->signal_activate().connect(activate);
        // A row without onClicked is shown disabled, whatever its `enabled` says.
        action->set_enabled(item.enabled && item.onClicked != nullptr);
        showing.actions->add_action(action);
        section->append(plain(item.label), "popup." + name);
    }
    if (section->get_n_items() > 0) menu->append_section(section);
    return menu;
}

} // namespace

PopupMenu::PopupMenu() = default;

PopupMenu::~PopupMenu() { close(); }

bool PopupMenu::isShowing() const { return showing_ != nullptr; }

void PopupMenu::close() {
    if (!showing_) return;
    // Destroyed on a later turn: close() may run inside the popover's own signal.
    auto* old = showing_.release();
    // showing_ is already null here, so the closed signal this raises does not call close() again.
    old->popover.popdown();
    old->window.hide();
    Glib::signal_idle().connect_once([old] {
        // The popover was parented by hand in show(), so it has to be unparented before its anchor
        // is destroyed.
        old->popover.unparent();
        delete old;
    });
}

void PopupMenu::show(std::vector<TrayMenuItem> items) {
    close();
    showing_ = std::make_unique<Showing>();
    Showing& showing = *showing_;
    auto model = build(items, showing);
    showing.window.set_decorated(false);
    showing.window.set_resizable(false);
    showing.window.set_default_size(1, 1);
    showing.window.set_title("Vellquin");
    showing.window.insert_action_group("popup", showing.actions);
    showing.anchor.set_size_request(1, 1);
    showing.window.set_child(showing.anchor);
    showing.popover.set_menu_model(model);
    showing.popover.set_has_arrow(false);
    showing.popover.set_parent(showing.anchor);
    showing.popover.signal_closed().connect([this, &showing] {
        // The address check keeps a late signal from an old popover from closing the menu that
        // replaced it.
        if (showing_.get() == &showing) close();
    });
    showing.window.present();
    if (auto point = X11Placement::pointer()) X11Placement::place(showing.window, *point);
    showing.popover.popup();
}

} // namespace vellquin
