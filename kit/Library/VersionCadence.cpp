#include "Library/VersionCadence.hpp"

#include <cmath>
#include <limits>

namespace vellquin {

namespace {
VersionCadence::Date utcSeconds(std::int64_t seconds) {
    return VersionCadence::Date(std::chrono::seconds(seconds));
}

// Seconds since 1970 as a double; never subtracts two time points, which
// could overflow for dates centuries apart.
double secondsSinceEpoch(VersionCadence::Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}
} // namespace

const VersionCadence& VersionCadence::chrome() {
    static const VersionCadence cadence(143, utcSeconds(1764633600), 4); // 2025-12-02 00:00 UTC
    return cadence;
}

const VersionCadence& VersionCadence::firefox() {
    static const VersionCadence cadence(146, utcSeconds(1765238400), 4); // 2025-12-09 00:00 UTC
    return cadence;
}

std::int64_t VersionCadence::version(Date date) const {
    double elapsed = secondsSinceEpoch(date) - secondsSinceEpoch(anchorDate);
    if (!(elapsed > 0) || weeks <= 0) return anchorVersion;
    double period = static_cast<double>(weeks) * 7 * 24 * 3600;
    double steps = std::trunc(elapsed / period);
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // 2^63 is the first double past the range; compare before converting.
    if (!(steps < 9223372036854775808.0)) return max;
    auto whole = static_cast<std::int64_t>(steps);
    if (anchorVersion > max - whole) return max;
    return anchorVersion + whole;
}

} // namespace vellquin
