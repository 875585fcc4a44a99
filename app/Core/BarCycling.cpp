#include "Core/BarCycling.hpp"

#include <algorithm>

namespace vellquin::BarCycling {

std::optional<ID<Bar>> target(const std::vector<Bar>& bars, const std::optional<ID<Bar>>& activeBarID, long step) {
    if (bars.size() < 2 || !activeBarID) return std::nullopt;
    auto found = std::find_if(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.id == *activeBarID; });
    if (found == bars.end()) return std::nullopt;
    const long n = static_cast<long>(bars.size());
    const long i = found - bars.begin();
    // % keeps the sign of the dividend; the second pass brings it into 0..n-1.
    const long position = ((i + step % n) % n + n) % n;
    return bars[static_cast<std::size_t>(position)].id;
}

} // namespace vellquin::BarCycling
