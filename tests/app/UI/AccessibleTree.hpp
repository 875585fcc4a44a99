#pragma once
// Walks a window's widgets as a screen reader meets them and lists every
// control a person can reach that has no name of its own: GTK 4.8 reads
// such a control out under its type name. A control counts when it takes
// the focus or its role is one a person acts on; it is named when it has a
// label or is labelled by a widget. Hidden widgets and what sits inside a
// named control are skipped. Also finds widgets by role and name, as a
// screen reader does.

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vellquin::testing {

inline bool actionableRole(GtkAccessibleRole role) {
    switch (role) {
    case GTK_ACCESSIBLE_ROLE_BUTTON:
    case GTK_ACCESSIBLE_ROLE_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_COMBO_BOX:
    case GTK_ACCESSIBLE_ROLE_LINK:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO:
    case GTK_ACCESSIBLE_ROLE_RADIO:
    case GTK_ACCESSIBLE_ROLE_SEARCH_BOX:
    case GTK_ACCESSIBLE_ROLE_SLIDER:
    case GTK_ACCESSIBLE_ROLE_SPIN_BUTTON:
    case GTK_ACCESSIBLE_ROLE_SWITCH:
    case GTK_ACCESSIBLE_ROLE_TAB:
    case GTK_ACCESSIBLE_ROLE_TEXT_BOX: return true;
    default: return false;
    }
}

// Roles that carry text or pictures or only hold others: never a control.
inline bool passiveRole(GtkAccessibleRole role) {
    switch (role) {
    case GTK_ACCESSIBLE_ROLE_LABEL:
    case GTK_ACCESSIBLE_ROLE_IMG:
    case GTK_ACCESSIBLE_ROLE_NONE:
    case GTK_ACCESSIBLE_ROLE_PRESENTATION:
    case GTK_ACCESSIBLE_ROLE_SEPARATOR:
    case GTK_ACCESSIBLE_ROLE_WINDOW:
    case GTK_ACCESSIBLE_ROLE_DIALOG:
    // Containers a screen reader passes through, even those that take the
    // focus to move a divider or scroll.
    case GTK_ACCESSIBLE_ROLE_GENERIC:
    case GTK_ACCESSIBLE_ROLE_GROUP:
    case GTK_ACCESSIBLE_ROLE_LIST:
    case GTK_ACCESSIBLE_ROLE_GRID:
    case GTK_ACCESSIBLE_ROLE_TREE_GRID:
    case GTK_ACCESSIBLE_ROLE_TAB_LIST:
    case GTK_ACCESSIBLE_ROLE_TAB_PANEL:
    case GTK_ACCESSIBLE_ROLE_REGION: return true;
    default: return false;
    }
}

inline bool hasName(GtkWidget* widget) {
    return gtk_test_accessible_has_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL) ||
           gtk_test_accessible_has_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
}

// A path a person can follow to the widget: its type and the texts of the
// labels under it.
inline std::string describe(GtkWidget* widget) {
    std::string text = G_OBJECT_TYPE_NAME(widget);
    text += " (" + std::to_string(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget))) + ")";
    int shown = 0;
    std::function<void(GtkWidget*)> labels = [&](GtkWidget* at) {
        if (GTK_IS_LABEL(at) && shown++ < 3) text += " \"" + std::string(gtk_label_get_text(GTK_LABEL(at))) + "\"";
        for (GtkWidget* c = gtk_widget_get_first_child(at); c; c = gtk_widget_get_next_sibling(c)) labels(c);
    };
    labels(widget);
    for (GtkWidget* up = gtk_widget_get_parent(widget); up; up = gtk_widget_get_parent(up)) {
        const char* name = gtk_widget_get_name(up);
        if (name && *name && std::string(name) != G_OBJECT_TYPE_NAME(up)) {
            text += " in #" + std::string(name);
            break;
        }
    }
    return text;
}

// Not shown, or not the app's to name: a closed popover is still a child,
// but out of reach; a web view's page is the engine's own document to
// expose, with its own names, and the widgets it keeps inside are none of
// the app's.
inline bool outOfReach(GtkWidget* widget) {
    return !gtk_widget_get_visible(widget) || !gtk_widget_get_child_visible(widget) ||
           (GTK_IS_NATIVE(widget) && !GTK_IS_WINDOW(widget) && !gtk_widget_get_mapped(widget)) ||
           g_str_has_prefix(G_OBJECT_TYPE_NAME(widget), "WebKit");
}

// Left out of the tree a screen reader walks (a window says it is not
// hidden, yet has the state).
inline bool isHidden(GtkWidget* widget) {
    char* wrong = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE);
    g_free(wrong);
    return gtk_test_accessible_has_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN) && !wrong;
}

inline void collectUnnamed(GtkWidget* widget, std::vector<std::string>& out, bool insideControl = false) {
    if (outOfReach(widget)) return;
    // What a button, field or picker holds is read as part of it, but for
    // the popover it opens.
    if (insideControl && !GTK_IS_POPOVER(widget)) {
        for (GtkWidget* c = gtk_widget_get_first_child(widget); c; c = gtk_widget_get_next_sibling(c)) {
            collectUnnamed(c, out, true);
        }
        return;
    }
    const GtkAccessibleRole role = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget));
    const bool focusable = gtk_widget_get_focusable(widget) && gtk_widget_get_can_focus(widget);
    const bool control = !passiveRole(role) && (actionableRole(role) || focusable);
    if (control && !hasName(widget)) out.push_back(describe(widget));
    // A scrolled area takes the keyboard itself where nothing in it does,
    // and is then read by what it is called.
    if ((GTK_IS_SCROLLED_WINDOW(widget) || GTK_IS_VIEWPORT(widget)) && focusable && !isHidden(widget) &&
        !hasName(widget)) {
        out.push_back(describe(widget) + " scrolls, takes the keyboard and has no name");
    }
    // A row, a tab or a divider holds controls of its own.
    const bool holds = control && actionableRole(role) && role != GTK_ACCESSIBLE_ROLE_TAB;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectUnnamed(child, out, holds);
    }
}

// Every reachable control under the root without a name, described.
inline std::vector<std::string> unnamedControls(Gtk::Widget& root) {
    std::vector<std::string> out;
    collectUnnamed(root.gobj(), out);
    return out;
}

// Roles GTK 4.8 gives no name of their own when nothing names them (it
// reads ''): boxes that only hold others and a list's rows. Any other role
// unnamed is read by the type's name ("gtkmm__GtkOverlay", "GtkLabel").
inline bool namelessRole(GtkAccessibleRole role) {
    switch (role) {
    case GTK_ACCESSIBLE_ROLE_GENERIC:
    case GTK_ACCESSIBLE_ROLE_GROUP:
    case GTK_ACCESSIBLE_ROLE_FORM:
    case GTK_ACCESSIBLE_ROLE_LANDMARK:
    case GTK_ACCESSIBLE_ROLE_LIST_ITEM:
    case GTK_ACCESSIBLE_ROLE_REGION:
    case GTK_ACCESSIBLE_ROLE_SEARCH:
    case GTK_ACCESSIBLE_ROLE_SEPARATOR:
    // Not shown to a screen reader at all.
    case GTK_ACCESSIBLE_ROLE_NONE:
    case GTK_ACCESSIBLE_ROLE_PRESENTATION: return true;
    default: return false;
    }
}

// Everything a screen reader's review keys would read by its type name, a
// control's insides and the wrappers around them too: any unnamed part
// shown to it whose role GTK names by the type (a frame, an overlay, a
// widget of the app's own, an empty text, a picture, a scroll bar), a row
// GTK shows outside its list (a drop-down's shown choice), and an unnamed
// page of a stack ("GtkStackPage"). Hidden parts and what they hold are
// skipped, as are parts not on the screen (a screen reader reads what
// shows) and a window, named by its title.
inline void collectTypeNamed(GtkWidget* widget, std::vector<std::string>& out) {
    if (outOfReach(widget) || isHidden(widget) || !gtk_widget_get_mapped(widget)) return;
    const GtkAccessibleRole role = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget));
    GtkWidget* parent = gtk_widget_get_parent(widget);
    const bool strayRow = g_str_equal(G_OBJECT_TYPE_NAME(widget), "GtkListItemWidget") &&
                          !(parent && (GTK_IS_LIST_VIEW(parent) || GTK_IS_GRID_VIEW(parent)));
    if (!hasName(widget) && !GTK_IS_WINDOW(widget) && (!namelessRole(role) || strayRow)) {
        out.push_back(describe(widget));
    }
    if (GTK_IS_STACK(widget)) {
        g_autoptr(GtkSelectionModel) pages = gtk_stack_get_pages(GTK_STACK(widget));
        for (guint i = 0; i < g_list_model_get_n_items(G_LIST_MODEL(pages)); ++i) {
            g_autoptr(GObject) page = static_cast<GObject*>(g_list_model_get_item(G_LIST_MODEL(pages), i));
            if (!gtk_test_accessible_has_property(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_LABEL)) {
                out.push_back("a page of " + describe(widget) + " holding " +
                              describe(gtk_stack_page_get_child(GTK_STACK_PAGE(page))));
            }
        }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectTypeNamed(child, out);
    }
}

inline std::vector<std::string> typeNamedParts(Gtk::Widget& root) {
    std::vector<std::string> out;
    collectTypeNamed(root.gobj(), out);
    return out;
}

// Controls a screen reader reads on its way to the focus: it says such a
// control around the focus before the focus itself.
inline bool readAroundTheFocus(GtkAccessibleRole role) {
    switch (role) {
    case GTK_ACCESSIBLE_ROLE_BUTTON:
    case GTK_ACCESSIBLE_ROLE_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_COMBO_BOX:
    case GTK_ACCESSIBLE_ROLE_LINK:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO:
    case GTK_ACCESSIBLE_ROLE_RADIO:
    case GTK_ACCESSIBLE_ROLE_SWITCH: return true;
    default: return false;
    }
}

// A string property as GTK holds it, empty when unset. GTK 4.8 has no
// getter: a check against a value no text holds answers the one held.
inline std::string propertyText(GtkAccessible* accessible, GtkAccessibleProperty property) {
    if (!gtk_test_accessible_has_property(accessible, property)) return {};
    char* held = gtk_test_accessible_check_property(accessible, property, "\x01");
    std::string text = held ? held : "";
    g_free(held);
    return text;
}

// The names of the controls under the widget that take the keyboard.
inline void focusableNames(GtkWidget* widget, std::vector<std::string>& out) {
    if (outOfReach(widget) || isHidden(widget)) return;
    const bool focusable = gtk_widget_get_focusable(widget) && gtk_widget_get_can_focus(widget);
    const std::string name = propertyText(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL);
    if (focusable && !name.empty()) out.push_back(name);
    for (GtkWidget* c = gtk_widget_get_first_child(widget); c; c = gtk_widget_get_next_sibling(c)) focusableNames(c, out);
}

inline void collectHeardTwice(GtkWidget* widget, std::vector<std::string>& out, GtkWidget* around = nullptr) {
    if (outOfReach(widget) || isHidden(widget)) return;
    // A popup is read on its own, not inside what opened it.
    if (GTK_IS_POPOVER(widget)) around = nullptr;
    const GtkAccessibleRole role = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget));
    const bool focusable = gtk_widget_get_focusable(widget) && gtk_widget_get_can_focus(widget);
    if (around && focusable && !passiveRole(role)) {
        out.push_back(describe(widget) + " takes the keyboard inside " + describe(around));
    }
    // Its name, then the same words as what explains it ("Add push
    // button. Add.").
    if (focusable && !passiveRole(role)) {
        const std::string name = propertyText(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL);
        if (!name.empty() && name == propertyText(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION)) {
            out.push_back(describe(widget) + " is explained by its own name");
        }
        // Or by a part around it that bears its name (GTK 4.8 has a menu
        // button's own button explained by the menu button).
        for (GtkWidget* up = gtk_widget_get_parent(widget); up && !name.empty(); up = gtk_widget_get_parent(up)) {
            char* other = gtk_test_accessible_check_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                                             up, nullptr);
            const bool describedByIt = other == nullptr;
            g_free(other);
            if (describedByIt && propertyText(GTK_ACCESSIBLE(up), GTK_ACCESSIBLE_PROPERTY_LABEL) == name) {
                out.push_back(describe(widget) + " is explained by " + describe(up) + ", which bears its name");
            }
        }
    }
    // A page is read as the focus enters it: named as a control it holds,
    // the words come twice ("Shortcuts panel. Shortcuts.").
    if (GTK_IS_STACK(widget)) {
        g_autoptr(GtkSelectionModel) pages = gtk_stack_get_pages(GTK_STACK(widget));
        for (guint i = 0; i < g_list_model_get_n_items(G_LIST_MODEL(pages)); ++i) {
            g_autoptr(GObject) page = static_cast<GObject*>(g_list_model_get_item(G_LIST_MODEL(pages), i));
            const std::string name = propertyText(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_LABEL);
            std::vector<std::string> inside;
            focusableNames(gtk_stack_page_get_child(GTK_STACK_PAGE(page)), inside);
            if (!name.empty() && std::find(inside.begin(), inside.end(), name) != inside.end()) {
                out.push_back("the page " + name + " of " + describe(widget) + " holds a control of its name");
            }
        }
    }
    if (!around && readAroundTheFocus(role)) around = widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectHeardTwice(child, out, around);
    }
}

// Controls heard as two: one that takes the keyboard inside another that a
// screen reader reads (a picker whose focus goes to its own button was read
// "combo box", then "push button", both by its name), one explained by its
// own name, and a page named as a control it holds. Each is described.
inline std::vector<std::string> heardTwice(Gtk::Widget& root) {
    std::vector<std::string> out;
    collectHeardTwice(root.gobj(), out);
    return out;
}

inline bool labelIs(GtkWidget* widget, const char* name) {
    if (!gtk_test_accessible_has_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL)) return false;
    char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name);
    g_free(wrong);
    return wrong == nullptr;
}

inline void labelsSaying(GtkWidget* root, const char* text, std::vector<GtkWidget*>& out) {
    if (GTK_IS_LABEL(root) && std::string(gtk_label_get_text(GTK_LABEL(root))) == text) out.push_back(root);
    for (GtkWidget* c = gtk_widget_get_first_child(root); c; c = gtk_widget_get_next_sibling(c)) labelsSaying(c, text, out);
}

inline GtkWidget* findByRole(GtkWidget* root, GtkAccessibleRole role, const char* name,
                             const std::vector<GtkWidget*>& labels) {
    if (!gtk_widget_get_visible(root) || !gtk_widget_get_child_visible(root)) return nullptr;
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(root)) == role) {
        if (labelIs(root, name)) return root;
        for (GtkWidget* label : labels) {
            char* wrong = gtk_test_accessible_check_relation(GTK_ACCESSIBLE(root), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                                             label, nullptr);
            g_free(wrong);
            if (!wrong) return root;
        }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = findByRole(child, role, name, labels)) return found;
    }
    return nullptr;
}

// The first shown widget under the root with this role and this name, its
// own or a label's it is labelled by, as a screen reader would find it.
inline GtkWidget* findByRole(GtkWidget* root, GtkAccessibleRole role, const char* name) {
    std::vector<GtkWidget*> labels;
    labelsSaying(root, name, labels);
    return findByRole(root, role, name, labels);
}

} // namespace vellquin::testing
