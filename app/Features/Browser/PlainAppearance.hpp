#pragma once

namespace vellquin {

// The two looks a web view can be shown in.
enum class PlainAppearance { light, dark };

} // namespace vellquin
