#include "Platform/X11HeldPressGuard.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include <memory>
#include <ostream>
#include <string>

// Xlib last: its macros (None, Status, Bool) break C++ headers.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The pointer's button, pressed or let go through XTest by a client of its
// own, as a person's hand does; the server has taken it on return.
bool pointerButton(const char* how) {
    const std::string command = std::string("xdotool ") + how + " 1";
    gint status = 1;
    return g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) && status == 0;
}

bool has(Gtk::Widget& widget, Gtk::StateFlags flag) { return (widget.get_state_flags() & flag) == flag; }

// Where a row's centre is; GTK is sent the pointer there and waits for it.
// A popover may be placed again after it maps, leaving the pointer where the
// row was: the pointer follows the row until the row is under it.
bool pointAt(Gtk::Widget& row) {
    const auto warp = [&row] {
        auto* native = row.get_native();
        if (!native || !native->get_surface()) return false;
        double x = 0;
        double y = 0;
        double offsetX = 0;
        double offsetY = 0;
        gtk_native_get_surface_transform(native->gobj(), &offsetX, &offsetY);
        if (!row.translate_coordinates(*dynamic_cast<Gtk::Widget*>(native), row.get_width() / 2.0,
                                       row.get_height() / 2.0, x, y)) {
            return false;
        }
        Display* display = gdk_x11_display_get_xdisplay(row.get_display()->gobj());
        XWarpPointer(display, None, gdk_x11_surface_get_xid(native->get_surface()->gobj()), 0, 0, 0, 0,
                     static_cast<int>(x + offsetX), static_cast<int>(y + offsetY));
        XFlush(display);
        return true;
    };
    if (!warp()) return false;
    return xRoundTrip() && iterateUntil([&] {
               if (has(row, Gtk::StateFlags::PRELIGHT)) return true;
               warp();
               return false;
           });
}

// Lets the button go once `laidOut` is set, as GDK starts to flush its
// events, just before it makes up the motion a layout asked for: the
// release is at the server, and not yet read.
struct ReleaseBeforeTheMadeUpMotion {
    bool armed = false;
    bool laidOut = false;
    bool released = false;
    gulong hook = g_signal_add_emission_hook(g_signal_lookup("flush-events", GDK_TYPE_FRAME_CLOCK), 0, &flushing,
                                             this, nullptr);
    ~ReleaseBeforeTheMadeUpMotion() {
        g_signal_remove_emission_hook(g_signal_lookup("flush-events", GDK_TYPE_FRAME_CLOCK), hook);
    }
    static gboolean flushing(GSignalInvocationHint*, guint, const GValue*, gpointer self) {
        auto* release = static_cast<ReleaseBeforeTheMadeUpMotion*>(self);
        if (release->armed && release->laidOut && !release->released) release->released = pointerButton("mouseup");
        return TRUE;
    }
};

// Counts the pointer's motions GDK makes up itself (no server time), as
// GDK hands them to the surfaces: before GTK or any controller sees them.
struct MadeUpMotions {
    unsigned count = 0;
    gulong hook = g_signal_add_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), 0, &seen, this, nullptr);
    ~MadeUpMotions() { g_signal_remove_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), hook); }
    static gboolean seen(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
        if (count < 2 || !G_VALUE_HOLDS_POINTER(&values[1])) return TRUE;
        auto* event = static_cast<GdkEvent*>(g_value_get_pointer(&values[1]));
        if (event && gdk_event_get_event_type(event) == GDK_MOTION_NOTIFY && gdk_event_get_time(event) == GDK_CURRENT_TIME) {
            ++static_cast<MadeUpMotions*>(self)->count;
        }
        return TRUE;
    }
};

enum class Where { window, popover };

void PrintTo(Where where, std::ostream* out) { *out << (where == Where::window ? "a window" : "a popover"); }

class AQuickClickDuringAMadeUpMotion : public ::testing::TestWithParam<Where> {};

} // namespace

// A quick click on a row: the press is read, the release reaches the
// server while the window's layout runs, and GDK makes up a motion with the
// buttons as the server has them then, none, before it reads the release.
// The row's click still happens, in a window as in a popover (a menu's row).
TEST_P(AQuickClickDuringAMadeUpMotion, StillClicks) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    X11HeldPressGuard guard;
    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(320, 240);
    Gtk::Box content(Gtk::Orientation::VERTICAL);
    Gtk::Button anchor("Menu");
    anchor.set_halign(Gtk::Align::START);
    content.append(anchor);
    Gtk::Button row("Open");
    row.set_size_request(160, 40);
    Gtk::Popover popover;
    popover.set_has_arrow(false);
    popover.set_autohide(false);
    if (GetParam() == Where::window) {
        row.set_halign(Gtk::Align::CENTER);
        row.set_valign(Gtk::Align::CENTER);
        row.set_vexpand(true);
        content.append(row);
    } else {
        popover.set_child(row);
        popover.set_parent(anchor);
    }
    window.set_child(content);
    // A popover still parented when the case ends early is a warning of its own.
    const std::unique_ptr<Gtk::Popover, void (*)(Gtk::Popover*)> parented(
        GetParam() == Where::popover ? &popover : nullptr, [](Gtk::Popover* shown) { shown->unparent(); });
    int clicks = 0;
    row.signal_clicked().connect([&] { ++clicks; });
    window.present();
    ASSERT_TRUE(iterateUntil([&] { return window.get_mapped() && anchor.get_width() > 1; }));
    if (GetParam() == Where::popover) {
        popover.popup();
        ASSERT_TRUE(iterateUntil([&] { return popover.get_mapped() && row.get_width() > 1; }));
        ASSERT_TRUE(nextFrame(GTK_WIDGET(row.gobj())));
    }
    ASSERT_TRUE(pointAt(row));

    ReleaseBeforeTheMadeUpMotion release;
    ASSERT_TRUE(pointerButton("mousedown"));
    ASSERT_TRUE(iterateUntil([&] { return has(row, Gtk::StateFlags::ACTIVE); }));
    // Something in the window changes size: the next layout asks GDK for a
    // motion at the pointer.
    MadeUpMotions madeUp;
    release.armed = true;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const gulong layout = g_signal_connect_swapped(clock, "layout", G_CALLBACK(+[](bool* laidOut) { *laidOut = true; }),
                                                   &release.laidOut);
    anchor.set_label("Menu, wider");
    row.queue_resize();
    // Once laid out, GDK flushes its events (as it does when one comes),
    // and the button is let go just before.
    const bool letGo = iterateUntil([&] {
        if (release.laidOut && !release.released) gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
        return release.released;
    });
    g_signal_handler_disconnect(clock, layout);
    ASSERT_TRUE(letGo);
    ASSERT_TRUE(xRoundTrip());
    ASSERT_TRUE(iterateUntil([&] { return !has(row, Gtk::StateFlags::ACTIVE); }));
    ASSERT_GE(madeUp.count, 1u) << "GDK made up no motion: the case shows nothing";
    EXPECT_EQ(clicks, 1);
    if (GetParam() == Where::popover) popover.popdown();
}

INSTANTIATE_TEST_SUITE_P(X11HeldPressGuard, AQuickClickDuringAMadeUpMotion,
                         ::testing::Values(Where::window, Where::popover),
                         [](const ::testing::TestParamInfo<Where>& info) {
                             return std::string(info.param == Where::window ? "InAWindow" : "InAPopover");
                         });
