#pragma once
// What a screen reader says for a control. GTK 4.8 names a control only by
// its label property or the labels it is labelled by; anything else is read
// out under its type name ("GtkButton"). Every control a person can reach
// gets its name here, in one of these ways:
// - a button that shows only a picture: `iconButton`, its name also its
//   tooltip;
// - a field, switch or slider beside its row's title: `labelledBy` (a
//   SettingRow does it for its control);
// - a picker, whose value the reader says with its title: `picker`, called
//   again when the choice changes ("Session: Default"); a drop-down or a
//   menu button labelled as a picker is read as one combo box, the button
//   inside it that takes the focus;
//   a drop-down's popup list, its rows and its pages are named with it
//   (GTK's own rows read "GtkListItemWidget");
// - anything else whose visible text is not its label (a list row, a button
//   with a picture and a text): `name`.
// From the first name given on, GTK's own drawn marks (arrows, a check
// box's box, a menu item's radio mark) and scroll bars are hidden from a
// screen reader as they show, and the parts of its popups that only hold
// others are read as nothing: its review keys read them by their type
// name.
// Main thread only.

#include <glibmm/ustring.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/widget.h>

namespace vellquin::AccessibleNames {

// The spoken name, as is.
void name(Gtk::Widget& control, const Glib::ustring& text);
// A menu button that opens a menu (not a picker), named with the button
// inside it that takes the focus, and read as that button alone: a screen
// reader says a button around the focus first ("Add push button. Add.").
// Called before the button shows.
void menuOpener(Gtk::Widget& menuButton, const Glib::ustring& text);
// Named and explained by its tooltip, for buttons that show a picture only.
void iconButton(Gtk::Widget& button, const Glib::ustring& text);
// The tooltip, which GTK also gives as the description. GTK asks the X
// server where the pointer is each time a shown widget's tooltip is set, a
// round trip for every control of every row a list makes: it is set while
// the widget is hidden, unless the pointer or the keyboard is on it (the
// tooltip showing then follows) or it shows a menu.
void tooltip(Gtk::Widget& widget, const Glib::ustring& text);
// Named by what the label shows. A menu button or drop-down is a picker
// named with the label's text, following its choice; in a box, each
// control is.
void labelledBy(Gtk::Widget& control, Gtk::Widget& label);
// "Title: value". A menu button's or drop-down's inner button is named too,
// as that is where the focus lands.
void picker(Gtk::Widget& control, const Glib::ustring& title, const Glib::ustring& value);
// The spoken form of a picker's name.
Glib::ustring pickerText(const Glib::ustring& title, const Glib::ustring& value);
// The title a menu button picker was named with by labelledBy (its popup
// is named so too), or empty.
Glib::ustring pickerTitle(Gtk::Widget& picker);
// Explained by the texts these widgets show (a window by its heading and
// text, a button by the words beside it): read after the name.
void describedBy(Gtk::Widget& what, Gtk::Widget& text, Gtk::Widget* more = nullptr);
// Explained by this text, read after the name.
void describe(Gtk::Widget& what, const Glib::ustring& text);
// Said with the control as it next takes the keyboard, before its own
// description, which comes back as the keyboard leaves it: what an action
// did, or where the keyboard landed (GTK 4.8 has no announcement, and a
// screen reader reads the control the focus lands on). Given while it holds
// the keyboard, the words are read as its description changes.
void sayOnce(Gtk::Widget& control, const Glib::ustring& words);
// Its own description back at once: what was said once holds no more.
void sayNoMore(Gtk::Widget& control);
// Whether words given by sayOnce wait for the keyboard to leave it.
bool isSayingOnce(const Gtk::Widget& control);
// Tells a screen reader now of the changes to a shown control's name and
// description, which GTK 4.8 tells only as it first takes the keyboard,
// after the control itself (its description was said twice). Called just
// before the keyboard is given to it; a control shown with a description
// is told so as it shows.
void tellBeforeFocus(Gtk::Widget& control);
// A page of a stack, read as its heading and explained by its summary when
// the focus enters it (unnamed, GTK 4.8 reads it as "GtkStackPage"). A
// page that holds a control named as it is given no heading: the control
// says it, and a named page was heard too ("Shortcuts panel. Shortcuts.").
void page(Gtk::Stack& stack, Gtk::Widget& child, const Glib::ustring& heading, const Glib::ustring& summary = {});
// A menu's popover, read as the menu, and the pages GTK keeps the menu and
// its submenus on, read as nothing (unnamed, each reads "GtkStackPage"; the
// menu or a submenu's first item says where the keyboard is). Called again
// after the menu's model changes.
void menu(Gtk::Widget& popover, const Glib::ustring& text);
// The words a part shows outside its controls (its labels' texts, in
// order), for a page's summary.
Glib::ustring shownText(Gtk::Widget& part);
// A part that only holds others (an overlay, a frame, a widget of the
// app's own around its parts), passed over by a screen reader: unnamed,
// GTK 4.8 reads it by its type name ("gtkmm__GtkOverlay"). Called as it is
// made, before it shows (GTK 4.8 refuses a later change of role).
void layout(Gtk::Widget& part);
// A scrolled area, named by what it scrolls. GTK gives it the keyboard
// where nothing in it takes it (a long text), and an unnamed one was read
// as nothing; made unfocusable instead, such an area held Tab in place.
void scroller(Gtk::Widget& scrolled, const Glib::ustring& what);
// Left out of what a screen reader reads: a picture beside the words that
// say the same. GTK 4.8 reads it again each time it is shown: a picture
// shown in turn with another is one picture whose drawing changes.
void decorative(Gtk::Widget& picture);
// Read again, after `decorative`: it says what nothing beside it does.
void readAgain(Gtk::Widget& picture);
// One of several controls that pick one (a segment, a swatch, a tab): read
// as a radio button, checked while it is the chosen one (GTK 4.8 reads a
// toggle button only as pressed, a plain button as nothing). Called again
// as the choice changes; the first call comes before the control shows.
void choice(Gtk::Widget& button, bool chosen);
// A toggle button of such a group: checked follows its state.
void choice(Gtk::ToggleButton& button);
// The box holding a group of choices, named by what it sets.
void choices(Gtk::Widget& group, const Glib::ustring& title);

} // namespace vellquin::AccessibleNames
