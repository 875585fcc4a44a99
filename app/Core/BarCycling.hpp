#pragma once
// Which bar shows after a step through the list of bars, wrapping around at
// both ends: the one action behind the bar keys and the scroll wheel.

#include "Library/Bar.hpp"
#include "Library/ID.hpp"

#include <optional>
#include <vector>

namespace vellquin::BarCycling {

// The bar `step` places after the showing one; none with fewer than two bars
// or when no bar has the active id.
std::optional<ID<Bar>> target(const std::vector<Bar>& bars, const std::optional<ID<Bar>>& activeBarID, long step);

} // namespace vellquin::BarCycling
