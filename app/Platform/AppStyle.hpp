#pragma once

// The app's own style rules, added once for the default display at
// application priority. Main thread only.

#include <string_view>

namespace vellquin::AppStyle {

// Adds `css` unless the same text was added before; nothing without a
// display (it is tried again at the next call).
void add(std::string_view css);

} // namespace vellquin::AppStyle
