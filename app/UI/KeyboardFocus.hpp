#pragma once
// The keyboard focus of a window, read and given up safely. GTK 4.8 can
// leave a window's focus on a widget that has been taken out of it (one
// that took the focus while its part was being replaced), and then on
// freed memory; wrapping such a widget for C++ makes a second wrapper for
// an object whose first was deleted. Main thread only.

#include <glibmm/ustring.h>

#include <cstddef>
#include <optional>

namespace Gtk {
class Widget;
}

namespace vellquin::KeyboardFocus {

// The widget with the focus in the window `inside` is in; nullptr when
// none, when `inside` is in no window, or when the focus is on a widget no
// longer in that window.
Gtk::Widget* current(const Gtk::Widget& inside);

// Whether the focus is on `widget` or inside it.
bool isWithin(const Gtk::Widget& widget);

// A part about to leave its window gives up the focus when it holds it.
void release(Gtk::Widget& leaving);

// Whether the control with the focus does something of its own with Return
// (a button, a field, a picker), so a page's default action leaves the key
// to it. A check box, a list's line or a heading does not: there Return is
// the page's.
bool takesReturn(const Gtk::Widget& focus);

// Gives the keyboard to the control, with words said as it takes it
// (`AccessibleNames::sayOnce`; none when empty). False when it could not
// take the focus.
bool land(Gtk::Widget& control, const Glib::ustring& said = {});

// Where the keyboard is in a part about to be made again: the place of the
// control holding it among the part's controls, in order; none when the
// keyboard is elsewhere.
std::optional<std::size_t> placeWithin(const Gtk::Widget& part);
// The keyboard to the control at that place in the part made again (the
// swatch chosen, the line's button), else to the part's first control:
// GTK 4.8 puts it back at the top of the window.
bool toPlace(Gtk::Widget& part, std::size_t place);

// Makes a list one Tab stop, walked with the arrows: Tab and Shift+Tab go
// on from it to the window's next or previous control (GTK 4.8's list
// stops at every line, so Tab walked every app before reaching a button).
void oneTabStop(Gtk::Widget& list);

} // namespace vellquin::KeyboardFocus
