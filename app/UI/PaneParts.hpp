#pragma once

// The pieces Settings pages and the Manager's panes are built of: plain
// wrapping text, a framed list of rows, and a row around its content. Main
// thread only.

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>

namespace vellquin::PaneParts {

// A left-aligned, wrapping label of plain text (no markup, no mnemonic).
Gtk::Label* text(const Glib::ustring& text);
// A framed list without selection, appended to `into`, named by its
// heading (or by `name`): unnamed, a screen reader reads its type name. Tab
// and Shift+Tab reach every control in its rows, past rows of text alone
// (GTK 4.8's list tries only the first row it meets).
Gtk::ListBox& list(Gtk::Box& into, Gtk::Widget& heading);
Gtk::ListBox& list(Gtk::Box& into, const Glib::ustring& name);
// `content` in a row that takes no clicks or focus, at `position` (-1: last).
Gtk::ListBoxRow& row(Gtk::ListBox& list, Gtk::Widget& content, int position = -1);
// Makes the framed list's type known to the declared layouts, which name it
// "gtkmm__CustomObject_VellquinPaneList"; once, whatever the number of calls.
void registerTypes();

} // namespace vellquin::PaneParts
