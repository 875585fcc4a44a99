#include "Platform/X11PointerTarget.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <chrono>

// Xlib last: its macros (None, Status, Bool) break C++ headers.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// GTK marks the widget it sends the pointer's events to, and its ancestors,
// as under the pointer: a press goes where this holds.
bool gtkSendsThePointerTo(Gtk::Widget& widget) {
    return (widget.get_state_flags() & Gtk::StateFlags::PRELIGHT) == Gtk::StateFlags::PRELIGHT;
}

} // namespace

TEST(X11PointerTarget, AControlMovedUnderAStillPointerGetsIt) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    X11PointerTarget target;
    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(200, 100);
    // A line's button at the far end, as when a drawer beside the list
    // narrows it.
    Gtk::Button button("Delete");
    button.set_halign(Gtk::Align::START);
    button.set_size_request(40, -1);
    button.set_margin_start(150);
    window.set_child(button);
    window.present();
    ASSERT_TRUE(iterateUntil([&] { return window.get_mapped() && button.get_width() > 1; }));

    // A person points left of it and rests there.
    Display* display = gdk_x11_display_get_xdisplay(window.get_display()->gobj());
    XWarpPointer(display, None, gdk_x11_surface_get_xid(window.get_surface()->gobj()), 0, 0, 0, 0, 60, 50);
    XFlush(display);
    ASSERT_TRUE(xRoundTrip());
    ASSERT_FALSE(gtkSendsThePointerTo(button));

    // The list widens: the button comes to rest under the pointer, which
    // sends no motion.
    button.set_margin_start(40);
    ASSERT_TRUE(nextFrame(GTK_WIDGET(button.gobj())));
    ASSERT_TRUE(xRoundTrip());
    EXPECT_TRUE(iterateUntil([&] { return gtkSendsThePointerTo(button); }, waitLimit));
}
