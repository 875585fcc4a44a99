#pragma once
// The one labelled row of every grouped form in the app (the shortcut
// editor, its browsing rows, the Settings panes, the Manager's account
// detail): the setting's title over a smaller, dimmed description that
// wraps onto as many lines as it needs, on the leading side, and the
// control that changes the setting on the trailing side.
//
// The caller builds the control (a switch, a picker, a field or a small
// box of them, made with Gtk::make_managed) with its own label hidden, and
// owns what it is bound to; the row places it and names it after the
// title for screen readers (a picker names itself with its value, a box of
// several controls names each of them). Title and description
// are plain text: nothing in them is markup or a mnemonic.
//
// The control keeps the width it asks for: where the row is too narrow for
// it beside the label side at that side's narrowest, it goes on a line of
// its own under the label side, rather than being squeezed.

#include "UI/Footnote.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace vellquin {

class SettingRow : public Gtk::Box {
public:
    SettingRow(const Glib::ustring& title, const Glib::ustring& description, Gtk::Widget& control);

    Gtk::Label& titleLabel() { return title_; }
    Footnote& descriptionLabel() { return description_; }
    Gtk::Widget& control() { return control_; }

private:
    Gtk::Box label_;
    Gtk::Label title_;
    Footnote description_;
    Gtk::Widget& control_;
};

} // namespace vellquin
