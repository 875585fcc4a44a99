#pragma once
// Reading a window's 32-bit properties through Xlib. Include it after
// gtkmm and GDK, as Xlib itself: its macros (Status, None, Bool) break their
// headers.

#include <X11/Xlib.h>

#include <vector>

namespace vellquin::X11Properties {

// A 32-bit property of a window as longs (the form Xlib gives format 32 in,
// whatever a long's size); empty when it is not set or of another type.
inline std::vector<long> longs(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actualType,
                           &format, &count, &remaining, &data) == Success &&
        actualType == type && format == 32 && data != nullptr) {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

} // namespace vellquin::X11Properties
