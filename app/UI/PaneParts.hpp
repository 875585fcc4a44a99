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
// A framed list without selection, appended to `into`.
Gtk::ListBox& list(Gtk::Box& into);
// `content` in a row that takes no clicks or focus, at `position` (-1: last).
Gtk::ListBoxRow& row(Gtk::ListBox& list, Gtk::Widget& content, int position = -1);

} // namespace vellquin::PaneParts
