/*
 * Drives widgets with real X pointer and keyboard input by running xdotool. A click first turns a
 * place in a widget into root window coordinates, which needs a mapped widget on an X11 surface.
 * Keys and text name no window, so they go wherever the X input focus is.
 */
#include "app/UI/PersonInput.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Xlib after gtkmm: its macros would break gtkmm's headers.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vellquin::testing {

namespace {

// Single quotes make the shell pass each argument on unchanged; a quote inside closes the string,
// adds an escaped quote and opens it again. A failing command fails the test without stopping it.
void run(const std::vector<std::string>& arguments) {
    std::string command = "xdotool";
    for (const std::string& argument : arguments) {
        command += " '";
        for (char c : argument) {
            if (c == '\'') {
                command += "'\\''";
            } else {
                command += c;
            }
        }
        command += "'";
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace

// A coordinate left out means the middle: a widget 80 wide gives x 40. An unmapped widget, or one
// with no width, has no point.
std::optional<RootPoint> rootPointOf(Gtk::Widget& widget, std::optional<double> x, std::optional<double> y) {
    GtkWidget* raw = widget.gobj();
    GtkNative* native = gtk_widget_get_native(raw);
    if (!native || !gtk_widget_get_mapped(raw) || gtk_widget_get_width(raw) <= 0) return std::nullopt;
    GdkSurface* surface = gtk_native_get_surface(native);
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
    graphene_point_t inWidget =
        GRAPHENE_POINT_INIT(static_cast<float>(x.value_or(gtk_widget_get_width(raw) / 2.0)),
                            static_cast<float>(y.value_or(gtk_widget_get_height(raw) / 2.0)));
    graphene_point_t inNative;
    if (!gtk_widget_compute_point(raw, GTK_WIDGET(native), &inWidget, &inNative)) return std::nullopt;
    // GTK's content may start inside its surface, past a shadow for instance, so this shift is
    // added too: root origin 100, point 40 and shift 12 give 152.
    double shiftX = 0;
    double shiftY = 0;
    gtk_native_get_surface_transform(native, &shiftX, &shiftY);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_surface_get_display(surface));
    const Window window = gdk_x11_surface_get_xid(surface);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child)) {
        return std::nullopt;
    }
    return RootPoint{rootX + static_cast<int>(std::lround(inNative.x + shiftX)),
                     rootY + static_cast<int>(std::lround(inNative.y + shiftY))};
}

void movePointerTo(RootPoint point) {
    run({"mousemove", "--sync", std::to_string(point.x), std::to_string(point.y)});
}

bool clickOn(Gtk::Widget& widget, int button, std::optional<double> x, std::optional<double> y) {
    std::optional<RootPoint> point = rootPointOf(widget, x, y);
    if (!point) return false;
    run({"mousemove", "--sync", std::to_string(point->x), std::to_string(point->y), "click", std::to_string(button)});
    return true;
}

void pressKeys(const std::string& keys) {
    std::vector<std::string> arguments{"key", "--clearmodifiers"};
    std::string word;
    // The added space ends the last word; empty words are dropped, so doubled spaces add no
    // argument.
    for (char c : keys + " ") {
        if (c == ' ') {
            if (!word.empty()) arguments.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    run(arguments);
}

void focusFollowsPointer() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    XSetInputFocus(x, PointerRoot, RevertToPointerRoot, CurrentTime);
    // XSetInputFocus only queues its request; this waits until the server has handled it, before
    // any keys follow.
    XSync(x, False);
}

void typeText(const std::string& text) { run({"type", "--delay", "20", text}); }

} // namespace vellquin::testing
