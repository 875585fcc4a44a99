#include "UI/KeyboardFocus.hpp"

#include "UI/AccessibleNames.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/root.h>
#include <gtkmm/widget.h>

#include <gdk/gdkkeysyms.h>

#include <memory>
#include <vector>

namespace vellquin::KeyboardFocus {

namespace {

// The focus as GTK holds it, read without wrapping: its C++ wrapper may be
// gone. Null when none or no longer a widget.
GtkWidget* heldFocus(GtkRoot* root) {
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && GTK_IS_WIDGET(focus) ? focus : nullptr;
}

// The focus when it is on a widget still in the window.
GtkWidget* rawFocus(GtkRoot* root) {
    GtkWidget* focus = heldFocus(root);
    return focus && gtk_widget_get_root(focus) == root ? focus : nullptr;
}

bool holds(GtkWidget* focus, const Gtk::Widget& widget) {
    GtkWidget* own = const_cast<GtkWidget*>(widget.gobj());
    return focus && (focus == own || gtk_widget_is_ancestor(focus, own));
}

// The controls in a part that take the keyboard, in order.
void focusStops(const Gtk::Widget& at, std::vector<const Gtk::Widget*>& out) {
    if (!at.get_visible()) return;
    if (at.get_focusable() && at.get_can_focus()) out.push_back(&at);
    for (const Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) focusStops(*child, out);
}

} // namespace

Gtk::Widget* current(const Gtk::Widget& inside) {
    GtkWidget* focus = rawFocus(gtk_widget_get_root(const_cast<GtkWidget*>(inside.gobj())));
    return focus ? Glib::wrap(focus) : nullptr;
}

bool isWithin(const Gtk::Widget& widget) {
    return holds(rawFocus(gtk_widget_get_root(const_cast<GtkWidget*>(widget.gobj()))), widget);
}

void release(Gtk::Widget& leaving) {
    GtkRoot* root = gtk_widget_get_root(leaving.gobj());
    // Also a focus on a widget already gone from the window goes.
    GtkWidget* focus = heldFocus(root);
    if (focus && (gtk_widget_get_root(focus) != root || holds(focus, leaving))) gtk_root_set_focus(root, nullptr);
}

bool takesReturn(const Gtk::Widget& focus) {
    auto* widget = const_cast<GtkWidget*>(focus.gobj());
    // GTK 4.8's check button is no GtkButton: Return on it is the page's.
    return GTK_IS_BUTTON(widget) || GTK_IS_EDITABLE(widget) || GTK_IS_TEXT_VIEW(widget) || GTK_IS_DROP_DOWN(widget) ||
           GTK_IS_MENU_BUTTON(widget);
}

bool land(Gtk::Widget& control, const Glib::ustring& said) {
    // GTK 4.8 tells a screen reader of the focus only on a widget that is
    // realized: given to a part just made in a shown window, before the
    // part shows, it went unheard (the reader said only the field's text,
    // "selected"). There it lands as the part shows.
    GtkNative* native = gtk_widget_get_native(control.gobj());
    if (!control.get_realized() && native && gtk_widget_get_mapped(GTK_WIDGET(native)) && control.get_visible() &&
        control.is_sensitive()) {
        auto shown = std::make_shared<sigc::connection>();
        *shown = control.signal_map().connect([&control, said, shown] {
            shown->disconnect();
            if (!said.empty()) AccessibleNames::sayOnce(control, said);
            AccessibleNames::tellBeforeFocus(control);
            control.grab_focus();
        });
        return true;
    }
    if (!said.empty()) AccessibleNames::sayOnce(control, said);
    AccessibleNames::tellBeforeFocus(control);
    return control.grab_focus() || isWithin(control);
}

std::optional<std::size_t> placeWithin(const Gtk::Widget& part) {
    if (!isWithin(part)) return std::nullopt;
    std::vector<const Gtk::Widget*> stops;
    focusStops(part, stops);
    std::optional<std::size_t> place;
    // The innermost control holding it.
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (isWithin(*stops[i])) place = i;
    }
    return place ? place : std::optional<std::size_t>(0);
}

bool toPlace(Gtk::Widget& part, std::size_t place) {
    std::vector<const Gtk::Widget*> stops;
    focusStops(part, stops);
    if (place < stops.size() && const_cast<Gtk::Widget*>(stops[place])->grab_focus()) return true;
    return part.grab_focus() || part.child_focus(Gtk::DirectionType::TAB_FORWARD);
}

void oneTabStop(Gtk::Widget& list) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [&list](guint key, guint, Gdk::ModifierType state) {
            if (key != GDK_KEY_Tab && key != GDK_KEY_ISO_Left_Tab && key != GDK_KEY_KP_Tab) return false;
            const auto held = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                       Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
            if ((held & ~Gdk::ModifierType::SHIFT_MASK) != Gdk::ModifierType{}) return false;
            auto* root = dynamic_cast<Gtk::Widget*>(list.get_root());
            if (!root) return false;
            const bool back = key == GDK_KEY_ISO_Left_Tab || held == Gdk::ModifierType::SHIFT_MASK;
            // Out of the list as from its last line: the window's focus
            // chain then skips it.
            list.set_can_focus(false);
            const bool moved = root->child_focus(back ? Gtk::DirectionType::TAB_BACKWARD : Gtk::DirectionType::TAB_FORWARD);
            list.set_can_focus(true);
            return moved;
        },
        false);
    list.add_controller(keys);
}

} // namespace vellquin::KeyboardFocus
