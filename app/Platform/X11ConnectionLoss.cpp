#include "Platform/X11ConnectionLoss.hpp"

#include "Platform/Log.hpp"

#include <gdk/gdk.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <utility>

namespace vellquin {

namespace {

XIOErrorHandler gdkHandler = nullptr;
// Kept for the handler, which Xlib gives no data of ours.
std::function<void()>* lastWritesOnLoss = nullptr;

int lost(Display* display) {
    Log::app().error("the display's connection was lost: writing what is pending before the app ends");
    if (lastWritesOnLoss && *lastWritesOnLoss) (*lastWritesOnLoss)();
    // GDK's own says so on standard error and ends the process.
    return gdkHandler ? gdkHandler(display) : 1;
}

} // namespace

X11ConnectionLoss::X11ConnectionLoss(std::function<void()> lastWrites) {
    GdkDisplay* display = gdk_display_get_default();
    if (lastWritesOnLoss || !display || !GDK_IS_X11_DISPLAY(display)) return;
    lastWritesOnLoss = new std::function<void()>(std::move(lastWrites));
    gdkHandler = XSetIOErrorHandler(&lost);
    installed_ = true;
}

X11ConnectionLoss::~X11ConnectionLoss() {
    if (!installed_) return;
    // Only while ours is still the handler.
    XIOErrorHandler current = XSetIOErrorHandler(gdkHandler);
    if (current != &lost) XSetIOErrorHandler(current);
    delete std::exchange(lastWritesOnLoss, nullptr);
}

} // namespace vellquin
