#pragma once
// A footnote under a section of a form: one text, shown verbatim (no
// markup, no mnemonics) in the footnote font and dimmed, wrapping onto as
// many lines as it needs. SettingRow's description is one too.

#include <gtkmm/label.h>

namespace vellquin {

class Footnote : public Gtk::Label {
public:
    explicit Footnote(const Glib::ustring& text);
};

} // namespace vellquin
