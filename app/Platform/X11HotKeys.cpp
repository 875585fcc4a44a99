#include "Platform/X11HotKeys.hpp"

#include <gdk/gdk.h>

// Xlib after GDK's headers: its macros (Status, None, Bool) break C++ headers.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {

namespace {

Display* xDisplay(GdkDisplay* display) {
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

// The lock-key states a grab must also cover.
constexpr unsigned lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned lockBits = LockMask | Mod2Mask;

} // namespace

X11HotKeys::X11HotKeys() {
    GdkDisplay* display = gdk_display_get_default();
    if (xDisplay(display) == nullptr) return;
    display_ = display;
    handler_ = g_signal_connect(display, "xevent", G_CALLBACK(&X11HotKeys::onXEvent), this);
}

X11HotKeys::~X11HotKeys() {
    ungrabAll();
    if (display_ != nullptr && handler_ != 0) g_signal_handler_disconnect(display_, handler_);
}

bool X11HotKeys::isAvailable() { return xDisplay(gdk_display_get_default()) != nullptr; }

bool X11HotKeys::grab(std::uint32_t keysym, unsigned modifiers, int id) {
    Display* display = xDisplay(display_);
    if (display == nullptr) return false;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) return false;
    const Window root = DefaultRootWindow(display);
    gdk_x11_display_error_trap_push(display_);
    for (unsigned lock : lockVariants) {
        XGrabKey(display, keycode, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    if (gdk_x11_display_error_trap_pop(display_) != 0) {
        // Another client holds one of the variants: give back what we got.
        gdk_x11_display_error_trap_push(display_);
        for (unsigned lock : lockVariants) XUngrabKey(display, keycode, modifiers | lock, root);
        XSync(display, False);
        gdk_x11_display_error_trap_pop_ignored(display_);
        return false;
    }
    grabs_.push_back({keycode, modifiers, id});
    return true;
}

void X11HotKeys::ungrabAll() {
    Display* display = xDisplay(display_);
    if (display == nullptr || grabs_.empty()) {
        grabs_.clear();
        return;
    }
    const Window root = DefaultRootWindow(display);
    gdk_x11_display_error_trap_push(display_);
    for (const Grab& grab : grabs_) {
        for (unsigned lock : lockVariants) XUngrabKey(display, grab.keycode, grab.modifiers | lock, root);
    }
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(display_);
    grabs_.clear();
}

int X11HotKeys::onXEvent(void*, void* event, void* self) {
    auto* hotKeys = static_cast<X11HotKeys*>(self);
    auto* xevent = static_cast<XEvent*>(event);
    if (xevent->type != KeyPress) return FALSE;
    const XKeyEvent& key = xevent->xkey;
    const unsigned state = key.state & ~lockBits & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (const Grab& grab : hotKeys->grabs_) {
        if (grab.keycode == key.keycode && grab.modifiers == state) {
            // The press made our grab active until the key is let go, and
            // the server refuses any other kind of grab meanwhile, even ours:
            // a menu the key pops, which grabs to close on a click elsewhere,
            // was shut at once while the key was still down. End it now.
            XUngrabKeyboard(key.display, key.time);
            XFlush(key.display);
            if (hotKeys->onPress) hotKeys->onPress(grab.id);
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace vellquin
