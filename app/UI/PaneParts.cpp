/*
 * Builds the framed lists of a pane, named or labelled for a screen reader, and the rows that hold
 * their controls. The list is a subclass with its class-level focus handler replaced, so Tab
 * visits the controls row by row while other directions go to the handler it inherited.
 */
#include "UI/PaneParts.hpp"

#include "UI/AccessibleNames.hpp"

#include <glibmm/extraclassinit.h>
#include <gtkmm/frame.h>

#include <gtk/gtk.h>

namespace vellquin::PaneParts {

namespace {

// The inherited focus handler, saved by PaneList's class setup before a list can be asked to move
// the focus.
gboolean (*listFocus)(GtkWidget*, GtkDirectionType) = nullptr;

// Tab walks the rows in turn, each row's controls in theirs, and leaves the
// list after its last; the arrows are the list's own.
gboolean focusEachRow(GtkWidget* list, GtkDirectionType direction) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return listFocus(list, direction);
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    auto step = [forward](GtkWidget* row) {
        return forward ? gtk_widget_get_next_sibling(row) : gtk_widget_get_prev_sibling(row);
    };
    GtkWidget* current = gtk_widget_get_focus_child(list);
    // The row holding the focus moves it among its own controls first; only when it has no further
    // one does the walk go on to the neighbouring row.
    if (current && gtk_widget_child_focus(current, direction)) return TRUE;
    GtkWidget* row = current ? step(current) : forward ? gtk_widget_get_first_child(list) : gtk_widget_get_last_child(list);
    for (; row; row = step(row)) {
        // A row filtered out by the list box is still visible but has child-visible off, so both
        // are tested.
        if (!gtk_widget_get_visible(row) || !gtk_widget_get_child_visible(row)) continue;
        if (gtk_widget_child_focus(row, direction)) return TRUE;
    }
    // FALSE lets GTK carry the focus on past the list.
    return FALSE;
}

class PaneList : public Glib::ExtraClassInit, public Gtk::ListBox {
public:
    PaneList()
        : Glib::ObjectBase("VellquinPaneList"), Glib::ExtraClassInit([](void* type, void*) {
              auto* widget = GTK_WIDGET_CLASS(type);
              listFocus = GTK_WIDGET_CLASS(g_type_class_peek_parent(type))->focus;
              widget->focus = &focusEachRow;
          }) {}
};

Gtk::ListBox& framedList(Gtk::Box& into) {
    auto* list = Gtk::make_managed<PaneList>();
    list->set_selection_mode(Gtk::SelectionMode::NONE);
    list->set_show_separators(true);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    AccessibleNames::layout(*frame);
    frame->set_child(*list);
    into.append(*frame);
    return *list;
}

} // namespace

Gtk::Label* text(const Glib::ustring& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_text(text);
    label->set_xalign(0);
    label->set_wrap(true);
    return label;
}

Gtk::ListBox& list(Gtk::Box& into, Gtk::Widget& heading) {
    Gtk::ListBox& list = framedList(into);
    AccessibleNames::labelledBy(list, heading);
    return list;
}

Gtk::ListBox& list(Gtk::Box& into, const Glib::ustring& name) {
    Gtk::ListBox& list = framedList(into);
    AccessibleNames::name(list, name);
    return list;
}

void registerTypes() {
    // gtkmm registers a C++ widget's type when the first one is made.
    static const bool registered = [] {
        // Making one and dropping it is enough: the type stays registered, and the static runs
        // this just once.
        PaneList first;
        return true;
    }();
    (void)registered;
}

Gtk::ListBoxRow& row(Gtk::ListBox& list, Gtk::Widget& content, int position) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_activatable(false);
    // The row itself takes no focus, so Tab lands on the controls in `content`; a row without one
    // is passed over.
    row->set_focusable(false);
    content.set_margin_start(12);
    content.set_margin_end(12);
    content.set_margin_top(6);
    content.set_margin_bottom(6);
    row->set_child(content);
    list.insert(*row, position);
    return *row;
}

} // namespace vellquin::PaneParts
