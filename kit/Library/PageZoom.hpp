#pragma once
// The page zoom factor (1.0 is 100 %) and the steps the browser's zoom
// commands move through.

#include <array>
#include <string>

namespace vellquin::PageZoom {

inline constexpr std::array<double, 11> steps{0.5, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
inline constexpr double normal = 1.0;
inline constexpr double smallest = 0.5;
inline constexpr double largest = 3.0;

// Limited to [0.5, 3.0], not snapped to a step; not a number gives 0.5.
double clamped(double factor);
// The next step up or down. A factor within 0.001 of a step counts as that
// step; past the ends, the end.
double largerThan(double factor);
double smallerThan(double factor);
// The factor in percent, rounded: "125%".
std::string title(double factor);

} // namespace vellquin::PageZoom
