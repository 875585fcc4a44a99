#pragma once
// The fixed size limits of the two surfaces a page is shown in: the panel
// under a tray icon and a browser window of its own.

#include "Library/ContentSize.hpp"

namespace vellquin::SurfaceLimits {

inline constexpr ContentSize popoverMinimum{320, 240};
inline constexpr ContentSize windowMinimum{380, 300};
// The built-in defaults: the phone and the desktop preset.
inline constexpr ContentSize popoverDefault{390, 760};
inline constexpr ContentSize windowDefault{1200, 800};

} // namespace vellquin::SurfaceLimits
