#pragma once
// The keyboard focus of a window, read and given up safely. GTK 4.8 can
// leave a window's focus on a widget that has been taken out of it (one
// that took the focus while its part was being replaced), and then on
// freed memory; wrapping such a widget for C++ makes a second wrapper for
// an object whose first was deleted. Main thread only.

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

} // namespace vellquin::KeyboardFocus
