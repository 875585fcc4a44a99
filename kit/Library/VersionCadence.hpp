#pragma once
// The version a browser that releases on a fixed rhythm has on a given day,
// so the agent texts stay current without any network lookup. No calendar
// and no time zone: versions step every `weeks` × 604800 s after the anchor.

#include "Support/Hashing.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

namespace vellquin {

struct VersionCadence {
    using Date = std::chrono::system_clock::time_point;

    std::int64_t anchorVersion = 0;
    Date anchorDate;
    std::int64_t weeks = 1;

    VersionCadence(std::int64_t anchorVersion, Date anchorDate, std::int64_t weeks)
        : anchorVersion(anchorVersion), anchorDate(anchorDate), weeks(weeks) {}

    static const VersionCadence& chrome();
    static const VersionCadence& firefox();

    // The anchor version at or before the anchor, and whenever weeks is not
    // positive; saturates at the 64-bit maximum.
    std::int64_t version(Date date) const;

    auto hashedFields() const { return std::make_tuple(anchorVersion, anchorDate.time_since_epoch().count(), weeks); }
    friend bool operator==(const VersionCadence&, const VersionCadence&) = default;
};

} // namespace vellquin
