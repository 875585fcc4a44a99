#pragma once
// A one-line label that may end in "…" where its room ends (a name in a
// list, a title between two buttons): cut, it gives its whole text in its
// tooltip, above any tooltip of its own; whole, only its own tooltip
// shows. Main thread only.

#include <gtkmm/label.h>

namespace vellquin::CutLabel {

// Watches the label for the rest of its life: set it before it shows (a
// tooltip set on a shown widget costs a round trip to the X server).
void wholeInTooltip(Gtk::Label& label);

// Whether the label's text is cut short as it is laid out now.
bool isCut(Gtk::Label& label);

} // namespace vellquin::CutLabel
