#pragma once
// One key cap of the number-key lessons: its text in a small rounded frame
// with a faint fill and a hairline edge. The text is shown verbatim.

#include <gtkmm/label.h>

#include <string>

namespace vellquin {

class KeyCap : public Gtk::Label {
public:
    explicit KeyCap(const std::string& text);
};

} // namespace vellquin
