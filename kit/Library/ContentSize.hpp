#pragma once
// The size of a page's content area, in points: the panel's and a browser
// window's size of a web shortcut, and the defaults' sizes.

#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <cstddef>
#include <functional>
#include <tuple>

namespace vellquin {

struct ContentSize {
    double width = 0;
    double height = 0;

    constexpr ContentSize() = default;
    constexpr ContentSize(double width, double height) : width(width), height(height) {}

    // The upper limit where a size is clamped only from below.
    static const ContentSize unbounded;

    // Each dimension limited to at most max, then raised to at least min;
    // where min exceeds max, min wins.
    ContentSize clamped(const ContentSize& min, const ContentSize& max) const;

    // {"width": w, "height": h}, both required numbers.
    static ContentSize fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(width, height); }
    friend constexpr bool operator==(const ContentSize&, const ContentSize&) = default;
};

inline constexpr ContentSize ContentSize::unbounded{100000, 100000};

} // namespace vellquin
