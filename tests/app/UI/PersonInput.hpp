#pragma once
// Input as a person gives it: real pointer and key events sent to the X
// server (xdotool's XTEST), so they reach the widgets through GDK's event
// path and GTK's own gestures, as on a desktop. Each call waits until the
// X server has taken the events; the caller iterates the main loop until
// what it expects has happened.

#include <gtkmm/widget.h>

#include <optional>
#include <string>

namespace vellquin::testing {

struct RootPoint {
    int x = 0;
    int y = 0;
};

// Where a point of the widget (its centre when not given) is on the root
// window; nothing while the widget is not drawn on a mapped window.
std::optional<RootPoint> rootPointOf(Gtk::Widget& widget, std::optional<double> x = std::nullopt,
                                     std::optional<double> y = std::nullopt);
// Moves the pointer to the widget's point and clicks the button there;
// false when the widget is not on screen.
bool clickOn(Gtk::Widget& widget, int button = 1, std::optional<double> x = std::nullopt,
             std::optional<double> y = std::nullopt);
// Moves the pointer to a root point.
void movePointerTo(RootPoint point);
// Presses and releases keys, xdotool's way ("Escape", "ctrl+w", "a b c").
void pressKeys(const std::string& keys);
// Types text into whatever has the keyboard focus.
void typeText(const std::string& text);
// Gives the keyboard back to the window under the pointer, as the X server
// does before any window manager runs: a window manager that quits leaves
// the focus nowhere, and the next case's windows would never get keys.
void focusFollowsPointer();

} // namespace vellquin::testing
