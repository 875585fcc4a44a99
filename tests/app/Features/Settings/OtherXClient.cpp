/*
 * Grabs and releases keys on the root window over a connection of its own. The X server reports a
 * refusal later, as an error, so a temporary process-wide handler and a shared flag turn it into
 * grab's return value.
 */
#include "app/Features/Settings/OtherXClient.hpp"

#include <X11/Xlib.h>

namespace vellquin::testing {

namespace {

bool otherClientRefused = false;

int noteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) otherClientRefused = true;
    return 0;
}

} // namespace

OtherXClient::OtherXClient() : display_(XOpenDisplay(nullptr)) {}

OtherXClient::~OtherXClient() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool OtherXClient::grab(std::uint32_t keysym, unsigned modifiers) {
    auto* display = static_cast<Display*>(display_);
    if (!display) return false;
    // Errors from earlier requests arrive now, under the old handler, and cannot count as a
    // refusal.
    XSync(display, False);
    otherClientRefused = false;
    XErrorHandler previous = XSetErrorHandler(noteRefusal);
    XGrabKey(display, XKeysymToKeycode(display, keysym), modifiers, DefaultRootWindow(display), True, GrabModeAsync,
             GrabModeAsync);
    // XGrabKey does not wait for the server; this round trip brings in any BadAccess before the
    // old handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    return !otherClientRefused;
}

void OtherXClient::ungrab(std::uint32_t keysym, unsigned modifiers) {
    auto* display = static_cast<Display*>(display_);
    if (!display) return;
    XUngrabKey(display, XKeysymToKeycode(display, keysym), modifiers, DefaultRootWindow(display));
    XSync(display, False);
}

} // namespace vellquin::testing
