#pragma once
// Where the introduction panel stands (X11 pixels, y growing downwards):
// centred under the app's own icon, its top edge 6 below the icon's point,
// and kept 8 inside the work area: the left margin first, then the right
// one (a panel wider than the room keeps the right margin), and the bottom
// one (a panel taller than the room below rises towards the point). On a
// panel along the bottom of the screen (the point in the lower half of the
// work area) it hangs above the point instead, its top kept 8 inside. With
// no point known it stands at the top right of the work area. Pure.

#include "Platform/X11Placement.hpp"

#include <optional>

namespace vellquin {

struct WelcomePlacement {
    static constexpr int gap = 6;
    static constexpr int margin = 8;

    // The panel's top-left corner for its size.
    static X11Placement::Point origin(std::optional<X11Placement::Point> icon, int width, int height,
                                      X11Placement::Rect workArea);
};

} // namespace vellquin
