#pragma once
// The small widgets the review screen's parts share. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace vellquin::ReviewWidgets {

// Text from a document or an assistant: never markup, no mnemonic, no
// direction overrides, and clamped: the model keeps the whole text.
Gtk::Label* plainLabel(const std::string& text, bool secondary = false, const char* style = nullptr);
// A line that asks for no more than 60 characters' width, so a long name
// never widens the window; given more room it shows more.
Gtk::Label* oneLine(const std::string& text, bool secondary = false, const char* style = nullptr);
// A symbol of the app's, 15 points in a 22-pixel square, dimmed.
Gtk::Widget* symbol(const std::string& name);
Gtk::Box* hbox(int spacing);
Gtk::Box* vbox(int spacing);

} // namespace vellquin::ReviewWidgets
