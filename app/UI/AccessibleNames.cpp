#include "UI/AccessibleNames.hpp"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerfocus.h>

#include <functional>

namespace vellquin::AccessibleNames {

namespace {

// The description a control was given, kept for the words said with it
// once to give way to (GTK 4.8 has no getter).
constexpr const char* ownDescription = "vellquin-description";
constexpr const char* sayingOnce = "vellquin-saying-once";

// GTK 4.8 tells a control to a screen reader first as it first takes the
// keyboard, and with it every change of its name and description made
// before: the reader read the control with its description, then the
// description again as changed ("Leave this one out. Leave this one out").
// Told as the control shows, whether it can be focused changed back and
// forth, the reader passes the changes over: it reads changes only of
// the control the keyboard is on. Not a text: Orca 43 reads a label's
// description only as it changes, never with the label.
void tellAhead(GtkWidget* control) {
    if (!gtk_widget_get_focusable(control) || gtk_widget_has_focus(control) || !gtk_widget_get_realized(control) ||
        GTK_IS_LABEL(control)) {
        return;
    }
    gtk_widget_set_focusable(control, FALSE);
    gtk_widget_set_focusable(control, TRUE);
}

// GTK's own drawn marks (the arrow of a drop-down or a menu button, a check
// button's box, a menu item's radio mark, an expander's triangle) are
// widgets that a screen reader's review keys read by their type name
// ("GtkBuiltinIcon"). They are decoration, the control around them says its
// state: each is hidden as it shows, wherever GTK made it. So is a scroll
// bar, with the range GTK keeps inside it ("GtkRange"): it never takes the
// keyboard, and the area it scrolls is read whole.
// A popup's own parts are GTK's too: the box around its content
// ("GtkPopoverContent") and a tooltip's window ("GtkTooltipWindow") hold
// the rest and are read as nothing (a tooltip's text is its control's
// description as well), and the scrolled area of a menu or a drop-down's
// list, whose rows all take the keyboard, is passed by it.
gboolean hideMark(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    static GType markType = 0;
    static GType contentType = 0;
    static GType tooltipType = 0;
    if (!markType) markType = g_type_from_name("GtkBuiltinIcon");
    if (!contentType) contentType = g_type_from_name("GtkPopoverContent");
    if (!tooltipType) tooltipType = g_type_from_name("GtkTooltipWindow");
    auto* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!widget || g_object_get_data(widget, "vellquin-mark-hidden")) return TRUE;
    if ((markType && G_TYPE_CHECK_INSTANCE_TYPE(widget, markType)) || GTK_IS_SCROLLBAR(widget)) {
        g_object_set_data(widget, "vellquin-mark-hidden", GINT_TO_POINTER(1));
        gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    } else if ((contentType && G_TYPE_CHECK_INSTANCE_TYPE(widget, contentType)) ||
               (tooltipType && G_TYPE_CHECK_INSTANCE_TYPE(widget, tooltipType))) {
        g_object_set_data(widget, "vellquin-mark-hidden", GINT_TO_POINTER(1));
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, "", -1);
    } else if (GTK_IS_SCROLLED_WINDOW(widget) && !g_object_get_data(widget, "vellquin-scroller") &&
               gtk_widget_get_ancestor(GTK_WIDGET(widget), GTK_TYPE_POPOVER)) {
        g_object_set_data(widget, "vellquin-mark-hidden", GINT_TO_POINTER(1));
        gtk_widget_set_focusable(GTK_WIDGET(widget), FALSE);
    } else if (GTK_IS_WIDGET(widget) &&
               (g_object_get_data(widget, ownDescription) || gtk_widget_get_has_tooltip(GTK_WIDGET(widget)))) {
        tellAhead(GTK_WIDGET(widget));
    }
    return TRUE;
}

// From the first control named on, for the program's life: every window's
// controls are named before it shows.
void hideMarks() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, hideMark, nullptr, nullptr);
}

// GTK joins the label and the labelling widgets' texts: a widget named
// outright is no longer labelled by its row's title.
void setLabel(GtkWidget* widget, const Glib::ustring& text) {
    hideMarks();
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}

void nameChoiceList(GtkWidget* dropDown, const Glib::ustring& title);

// GTK 4.8 gives a drop-down's or a menu button's focus to a button inside
// it, so a screen reader heard the picker and then that button by the same
// name ("combo box", then "push button"). The one around is read as layout
// and the button inside as the picker. Roles are set once, before a screen
// reader has asked for either (GTK 4.8 refuses a later change).
void readAsOnePicker(GtkWidget* widget) {
    if (g_object_get_data(G_OBJECT(widget), "vellquin-one-picker")) return;
    g_object_set_data(G_OBJECT(widget), "vellquin-one-picker", GINT_TO_POINTER(1));
    g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_BUTTON(child)) g_object_set(child, "accessible-role", GTK_ACCESSIBLE_ROLE_COMBO_BOX, nullptr);
    }
}

// Composite pickers take the focus on a child button of their own.
void nameInnerButton(Gtk::Widget& control, const Glib::ustring& text) {
    GtkWidget* widget = control.gobj();
    if (!GTK_IS_MENU_BUTTON(widget) && !GTK_IS_DROP_DOWN(widget)) return;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_BUTTON(child)) setLabel(child, text);
    }
}

// The picker's title and its shown choice.
void followChoice(GtkWidget* widget, const Glib::ustring& title) {
    readAsOnePicker(widget);
    const char* value = nullptr;
    if (GTK_IS_MENU_BUTTON(widget)) {
        value = gtk_menu_button_get_label(GTK_MENU_BUTTON(widget));
    } else if (GObject* item = static_cast<GObject*>(gtk_drop_down_get_selected_item(GTK_DROP_DOWN(widget)));
               item && GTK_IS_STRING_OBJECT(item)) {
        value = gtk_string_object_get_string(GTK_STRING_OBJECT(item));
    }
    const Glib::ustring text = pickerText(title, value ? value : "");
    setLabel(widget, text);
    if (GTK_IS_DROP_DOWN(widget)) nameChoiceList(widget, title.empty() ? text : title);
    // Its popup is named after the setting it picks.
    if (GTK_IS_MENU_BUTTON(widget) && !title.empty()) {
        g_object_set_data_full(G_OBJECT(widget), "vellquin-picker-title", g_strdup(title.c_str()), g_free);
        if (GtkPopover* popup = gtk_menu_button_get_popover(GTK_MENU_BUTTON(widget))) {
            menu(*Glib::wrap(GTK_WIDGET(popup)), title);
        }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_BUTTON(child)) setLabel(child, text);
    }
}

// Pages of GTK's own stacks inside a widget, without a name of their own
// read as "GtkStackPage": each is given the text. A named page is said as
// a panel of that name as the keyboard enters it, before the control that
// takes it ("Add panel.", "Into an App panel." before "Into an App."): a
// menu's pages are given an empty text, read as nothing.
void namePagesWithin(GtkWidget* widget, const char* text) {
    if (GTK_IS_STACK(widget)) {
        g_autoptr(GtkSelectionModel) pages = gtk_stack_get_pages(GTK_STACK(widget));
        const guint count = g_list_model_get_n_items(G_LIST_MODEL(pages));
        for (guint i = 0; i < count; ++i) {
            g_autoptr(GObject) page = static_cast<GObject*>(g_list_model_get_item(G_LIST_MODEL(pages), i));
            gtk_accessible_update_property(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_LABEL, text, -1);
        }
    }
    for (GtkWidget* c = gtk_widget_get_first_child(widget); c; c = gtk_widget_get_next_sibling(c)) {
        namePagesWithin(c, text);
    }
}

// A drop-down's list rows, made as GTK's own are (the text and a check mark
// on the chosen one), each named by its text: GTK's own read as
// "GtkListItemWidget".
void setupChoiceRow(GtkSignalListItemFactory*, GObject* object, gpointer dropDown) {
    GtkListItem* item = GTK_LIST_ITEM(object);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_widget_set_hexpand(text, TRUE);
    gtk_box_append(GTK_BOX(box), text);
    GtkWidget* check = gtk_image_new_from_icon_name("object-select-symbolic");
    // The picker's name says the choice.
    gtk_accessible_update_state(GTK_ACCESSIBLE(check), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    gtk_box_append(GTK_BOX(box), check);
    gtk_list_item_set_child(item, box);
    g_object_set_data(G_OBJECT(check), "vellquin-list-item", item);
    // The mark follows the choice while the row lives.
    g_signal_connect_object(
        dropDown, "notify::selected", G_CALLBACK(+[](GtkDropDown* picker, GParamSpec*, GtkWidget* mark) {
            auto* row = static_cast<GtkListItem*>(g_object_get_data(G_OBJECT(mark), "vellquin-list-item"));
            gtk_widget_set_opacity(mark, gtk_list_item_get_position(row) == gtk_drop_down_get_selected(picker) ? 1 : 0);
        }),
        check, GConnectFlags{});
}

void bindChoiceRow(GtkSignalListItemFactory*, GObject* object, gpointer dropDown) {
    GtkListItem* item = GTK_LIST_ITEM(object);
    GtkWidget* box = gtk_list_item_get_child(item);
    GObject* entry = static_cast<GObject*>(gtk_list_item_get_item(item));
    const char* words = entry && GTK_IS_STRING_OBJECT(entry) ? gtk_string_object_get_string(GTK_STRING_OBJECT(entry)) : "";
    gtk_label_set_text(GTK_LABEL(gtk_widget_get_first_child(box)), words);
    const bool chosen = gtk_list_item_get_position(item) == gtk_drop_down_get_selected(GTK_DROP_DOWN(dropDown));
    gtk_widget_set_opacity(gtk_widget_get_last_child(box), chosen ? 1 : 0);
    if (GtkWidget* row = gtk_widget_get_parent(box)) setLabel(row, words);
}

// The drop-down's popup, its list and the pages its button shows the
// choice on, read by the picker's title.
void nameChoiceList(GtkWidget* dropDown, const Glib::ustring& title) {
    namePagesWithin(dropDown, title.c_str());
    std::function<void(GtkWidget*)> nameParts = [&](GtkWidget* at) {
        if (GTK_IS_LIST_VIEW(at) || GTK_IS_POPOVER(at)) setLabel(at, title);
        // The row GTK shows the choice on inside the button is never
        // focused, yet a reader's review keys read it by its type name
        // ("GtkListItemWidget"): the button's name says the choice.
        if (!GTK_IS_POPOVER(at) && g_str_equal(G_OBJECT_TYPE_NAME(at), "GtkListItemWidget")) {
            gtk_accessible_update_state(GTK_ACCESSIBLE(at), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
            return;
        }
        if (GTK_IS_POPOVER(at)) {
            for (GtkWidget* c = gtk_widget_get_first_child(at); c; c = gtk_widget_get_next_sibling(c)) {
                std::function<void(GtkWidget*)> inList = [&](GtkWidget* w) {
                    if (GTK_IS_LIST_VIEW(w)) setLabel(w, title);
                    for (GtkWidget* d = gtk_widget_get_first_child(w); d; d = gtk_widget_get_next_sibling(d)) inList(d);
                };
                inList(c);
            }
            return;
        }
        for (GtkWidget* c = gtk_widget_get_first_child(at); c; c = gtk_widget_get_next_sibling(c)) nameParts(c);
    };
    nameParts(dropDown);
    if (g_object_get_data(G_OBJECT(dropDown), "vellquin-named-rows")) return;
    g_object_set_data(G_OBJECT(dropDown), "vellquin-named-rows", GINT_TO_POINTER(1));
    g_autoptr(GObject) factory = G_OBJECT(gtk_signal_list_item_factory_new());
    g_signal_connect(factory, "setup", G_CALLBACK(setupChoiceRow), dropDown);
    g_signal_connect(factory, "bind", G_CALLBACK(bindChoiceRow), dropDown);
    gtk_drop_down_set_list_factory(GTK_DROP_DOWN(dropDown), GTK_LIST_ITEM_FACTORY(factory));
}

} // namespace

// Marks a control named outright, which a row's title then leaves alone.
constexpr const char* namedOutright = "vellquin-named-outright";

void name(Gtk::Widget& control, const Glib::ustring& text) {
    g_object_set_data(G_OBJECT(control.gobj()), namedOutright, GINT_TO_POINTER(1));
    if (GTK_IS_DROP_DOWN(control.gobj())) readAsOnePicker(control.gobj());
    setLabel(control.gobj(), text);
    nameInnerButton(control, text);
    if (GTK_IS_DROP_DOWN(control.gobj())) nameChoiceList(control.gobj(), text);
}

void menuOpener(Gtk::Widget& menuButton, const Glib::ustring& text) {
    // Layout with the one child of its name, the reader passes over it.
    layout(menuButton);
    name(menuButton, text);
    // GTK 4.8 has the inner button explained by the menu button around it,
    // whose name is its own: it was heard "Add push button. Add.". Set
    // again only by a label given to the menu button, which this has not.
    for (GtkWidget* child = gtk_widget_get_first_child(menuButton.gobj()); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_BUTTON(child)) gtk_accessible_reset_relation(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY);
    }
}

void iconButton(Gtk::Widget& button, const Glib::ustring& text) {
    name(button, text);
    if (!button.get_has_tooltip()) tooltip(button, text);
    // GTK 4.8 gives the tooltip as the description too: the name again
    // would be read twice ("Add push button. Add.").
    if (button.get_tooltip_text().raw() == text.raw()) describe(button, "");
}

void tooltip(Gtk::Widget& widget, const Glib::ustring& text) {
    constexpr unsigned held = GTK_STATE_FLAG_PRELIGHT | GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_FOCUSED |
                              GTK_STATE_FLAG_FOCUS_WITHIN;
    // Hidden, a menu button would close the menu it shows.
    bool showsPopover = false;
    for (Gtk::Widget* child = widget.get_first_child(); child && !showsPopover; child = child->get_next_sibling()) {
        showsPopover = GTK_IS_POPOVER(child->gobj()) && child->get_visible();
    }
    if (!widget.get_visible() || showsPopover || (gtk_widget_get_state_flags(widget.gobj()) & held)) {
        widget.set_tooltip_text(text);
        return;
    }
    widget.set_visible(false);
    widget.set_tooltip_text(text);
    widget.set_visible(true);
}

void labelledBy(Gtk::Widget& control, Gtk::Widget& label) {
    hideMarks();
    GtkWidget* widget = control.gobj();
    // GTK would read its name and the title together ("Name Name").
    if (g_object_get_data(G_OBJECT(widget), namedOutright)) return;
    // A box of several controls: each is labelled by the title.
    if (GTK_IS_BOX(widget)) {
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
            if (GTK_IS_BOX(child) || GTK_IS_BUTTON(child) || GTK_IS_MENU_BUTTON(child) || GTK_IS_DROP_DOWN(child) ||
                GTK_IS_EDITABLE(child) || GTK_IS_SWITCH(child) || GTK_IS_RANGE(child) || GTK_IS_CHECK_BUTTON(child)) {
                labelledBy(*Glib::wrap(child), label);
            }
        }
        return;
    }
    const Glib::ustring title = GTK_IS_LABEL(label.gobj()) ? gtk_label_get_text(GTK_LABEL(label.gobj())) : "";
    // A picker says its title and its choice, and follows the choice.
    if (GTK_IS_MENU_BUTTON(widget) || GTK_IS_DROP_DOWN(widget)) {
        followChoice(widget, title);
        g_signal_connect_data(widget, GTK_IS_MENU_BUTTON(widget) ? "notify::label" : "notify::selected",
                              G_CALLBACK(+[](GtkWidget* picker, GParamSpec*, gpointer title) {
                                  followChoice(picker, *static_cast<Glib::ustring*>(title));
                              }),
                              new Glib::ustring(title),
                              +[](gpointer title, GClosure*) { delete static_cast<Glib::ustring*>(title); },
                              GConnectFlags{});
        return;
    }
    // A button that says what it does keeps its name; the title explains it.
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) {
        gtk_accessible_update_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, label.gobj(),
                                       nullptr, -1);
        return;
    }
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label.gobj(), nullptr,
                                   -1);
}

Glib::ustring pickerText(const Glib::ustring& title, const Glib::ustring& value) {
    if (value.empty()) return title;
    if (title.empty()) return value;
    return title + ": " + value;
}

void picker(Gtk::Widget& control, const Glib::ustring& title, const Glib::ustring& value) {
    name(control, pickerText(title, value));
}

void describedBy(Gtk::Widget& what, Gtk::Widget& text, Gtk::Widget* more) {
    // GTK 4.8 reads no description from the relation: the words are given
    // as the description too.
    // The references are a list that ends with NULL, then -1 ends the
    // relations: one NULL too many reads as another relation.
    if (more) {
        gtk_accessible_update_relation(GTK_ACCESSIBLE(what.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, text.gobj(),
                                       more->gobj(), nullptr, -1);
    } else {
        gtk_accessible_update_relation(GTK_ACCESSIBLE(what.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, text.gobj(),
                                       nullptr, -1);
    }
    Glib::ustring words = shownText(text);
    if (more) {
        const Glib::ustring rest = shownText(*more);
        // A heading shown above its text ends no sentence of its own: read
        // as one, it ran on into the text ("Nothing to review A Vellquin
        // document…").
        const bool ended = words.empty() || Glib::ustring(".!?:…").find(words[words.size() - 1]) != Glib::ustring::npos;
        if (!rest.empty()) words += (words.empty() ? "" : ended ? " " : ". ") + rest;
    }
    describe(what, words);
}

void describe(Gtk::Widget& what, const Glib::ustring& text) {
    hideMarks();
    g_object_set_data_full(G_OBJECT(what.gobj()), ownDescription, g_strdup(text.c_str()), g_free);
    if (g_object_get_data(G_OBJECT(what.gobj()), sayingOnce)) return;
    gtk_accessible_update_property(GTK_ACCESSIBLE(what.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text.c_str(), -1);
}

namespace {

// Its own description again, if words said once wait for the keyboard to
// leave it.
void endSaying(GtkWidget* widget) {
    if (!g_object_get_data(G_OBJECT(widget), sayingOnce)) return;
    g_object_set_data(G_OBJECT(widget), sayingOnce, nullptr);
    const auto* kept = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), ownDescription));
    if (kept) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, kept, -1);
    } else {
        gtk_accessible_reset_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
    }
}

} // namespace

void sayNoMore(Gtk::Widget& control) { endSaying(control.gobj()); }

void sayOnce(Gtk::Widget& control, const Glib::ustring& words) {
    hideMarks();
    GObject* object = G_OBJECT(control.gobj());
    // Its own words, or the tooltip GTK gives as the description when it
    // has none.
    const auto* own = static_cast<const char*>(g_object_get_data(object, ownDescription));
    Glib::ustring said = words;
    if (own && *own) {
        said += " " + Glib::ustring(own);
    } else if (!own && control.get_has_tooltip() && !control.get_tooltip_text().empty()) {
        said += " " + control.get_tooltip_text();
    }
    gtk_accessible_update_property(GTK_ACCESSIBLE(control.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, said.c_str(),
                                   -1);
    g_object_set_data(object, sayingOnce, GINT_TO_POINTER(1));
    if (g_object_get_data(object, "vellquin-says-once")) return;
    // Its own words come back as the keyboard leaves it. The controller
    // stays for the next time.
    g_object_set_data(object, "vellquin-says-once", GINT_TO_POINTER(1));
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_leave().connect([widget = control.gobj()] { endSaying(widget); });
    control.add_controller(focus);
}

void tellBeforeFocus(Gtk::Widget& control) {
    GtkWidget* widget = control.gobj();
    // A web view takes the keyboard though GTK holds it unfocusable.
    if (!gtk_widget_get_focusable(widget) && gtk_widget_get_realized(widget) && !gtk_widget_has_focus(widget) &&
        !GTK_IS_LABEL(widget)) {
        gtk_widget_set_focusable(widget, TRUE);
        gtk_widget_set_focusable(widget, FALSE);
        return;
    }
    tellAhead(widget);
}

bool isSayingOnce(const Gtk::Widget& control) {
    return g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(control.gobj())), sayingOnce) != nullptr;
}

void page(Gtk::Stack& stack, Gtk::Widget& child, const Glib::ustring& heading, const Glib::ustring& summary) {
    hideMarks();
    GtkStackPage* page = gtk_stack_get_page(stack.gobj(), child.gobj());
    if (!page) return;
    gtk_accessible_update_property(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_LABEL, heading.c_str(), -1);
    if (!summary.empty()) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, summary.c_str(), -1);
    }
}

void menu(Gtk::Widget& popover, const Glib::ustring& text) {
    name(popover, text);
    namePagesWithin(popover.gobj(), "");
}

namespace {
void collectText(GtkWidget* widget, Glib::ustring& text) {
    if (!gtk_widget_get_visible(widget) || GTK_IS_BUTTON(widget) || GTK_IS_MENU_BUTTON(widget) ||
        GTK_IS_DROP_DOWN(widget)) {
        return;
    }
    if (GTK_IS_LABEL(widget)) {
        const char* shown = gtk_label_get_text(GTK_LABEL(widget));
        if (shown && *shown) {
            if (!text.empty()) text += ' ';
            text += shown;
        }
        return;
    }
    for (GtkWidget* c = gtk_widget_get_first_child(widget); c; c = gtk_widget_get_next_sibling(c)) collectText(c, text);
}
} // namespace

Glib::ustring shownText(Gtk::Widget& part) {
    Glib::ustring text;
    collectText(part.gobj(), text);
    return text;
}

void layout(Gtk::Widget& part) {
    hideMarks();
    g_object_set(part.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
}

void scroller(Gtk::Widget& scrolled, const Glib::ustring& what) {
    hideMarks();
    g_object_set_data(G_OBJECT(scrolled.gobj()), "vellquin-scroller", GINT_TO_POINTER(1));
    gtk_accessible_update_property(GTK_ACCESSIBLE(scrolled.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, what.c_str(), -1);
}

void decorative(Gtk::Widget& picture) {
    hideMarks();
    gtk_accessible_update_state(GTK_ACCESSIBLE(picture.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    // GTK 4.8 still lists one added to a window already shown (a line's
    // account badge), unnamed by its type's name: it is named nothing.
    gtk_accessible_update_property(GTK_ACCESSIBLE(picture.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "", -1);
}

void readAgain(Gtk::Widget& picture) {
    // A text is named by its words, which GTK writes as it changes.
    GtkWidget* widget = picture.gobj();
    if (GTK_IS_LABEL(widget)) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       gtk_label_get_text(GTK_LABEL(widget)), -1);
    } else {
        gtk_accessible_reset_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL);
    }
    gtk_accessible_update_state(GTK_ACCESSIBLE(picture.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, FALSE, -1);
}

void choice(Gtk::Widget& button, bool chosen) {
    hideMarks();
    GtkWidget* widget = button.gobj();
    // Read as a radio button: the role is set once, before a screen reader
    // has asked for the control (GTK 4.8 refuses a later change).
    if (!g_object_get_data(G_OBJECT(widget), "vellquin-choice")) {
        g_object_set_data(G_OBJECT(widget), "vellquin-choice", GINT_TO_POINTER(1));
        g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_RADIO, nullptr);
    }
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_CHECKED,
                                chosen ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}

void choice(Gtk::ToggleButton& button) {
    choice(static_cast<Gtk::Widget&>(button), button.get_active());
    button.signal_toggled().connect([&button] { choice(static_cast<Gtk::Widget&>(button), button.get_active()); });
}

void choices(Gtk::Widget& group, const Glib::ustring& title) {
    g_object_set(group.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_RADIO_GROUP, nullptr);
    name(group, title);
}

Glib::ustring pickerTitle(Gtk::Widget& picker) {
    const char* title = static_cast<const char*>(g_object_get_data(G_OBJECT(picker.gobj()), "vellquin-picker-title"));
    return title ? title : "";
}

} // namespace vellquin::AccessibleNames
