#pragma once
// Desktop-wide hot keys on X11: passive grabs (XGrabKey) on the root
// window, each with its Num Lock and Caps Lock variants so a key works
// whatever the lock keys say. Presses arrive through GDK's X event signal
// and reach `onPress` with the id they were grabbed under. Errors from the
// server (a key another client holds) are trapped through GDK, never left
// to Xlib's default handler, which exits.
//
// On Wayland, or with no display, nothing can be grabbed: isAvailable() is
// false and grab() answers false. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;

namespace vellquin {

class X11HotKeys {
public:
    X11HotKeys();
    ~X11HotKeys();
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    static bool isAvailable();

    // Grabs a keysym with an X modifier mask; false when the key has no
    // key code here or another client holds it (nothing stays grabbed).
    bool grab(std::uint32_t keysym, unsigned modifiers, int id);
    void ungrabAll();

    std::function<void(int id)> onPress;

private:
    struct Grab {
        unsigned keycode;
        unsigned modifiers;
        int id;
    };
    static int onXEvent(void* display, void* event, void* self);

    GdkDisplay* display_ = nullptr;
    unsigned long handler_ = 0;
    std::vector<Grab> grabs_;
};

} // namespace vellquin
