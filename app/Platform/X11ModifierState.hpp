#pragma once
// The modifiers held on the keyboard now, read from the X server's key map
// (XQueryKeymap) so it works whichever window has the focus. Main thread.

#include <optional>

namespace vellquin {

struct X11ModifierState {
    // The X modifier mask of the keys down now; none off X11.
    static std::optional<unsigned> held();
};

} // namespace vellquin
