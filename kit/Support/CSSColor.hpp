#pragma once
// A colour read from CSS text as a page's style engine reports it: the
// background behind a page, and whether a page is dark already. Only
// hexadecimal notation (#rgb, #rrggbb) and the rgb()/rgba() function are
// read; channels are not clamped.

#include "Support/Hashing.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>

namespace vellquin {

struct CSSColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    constexpr CSSColor(double red, double green, double blue, double alpha)
        : red(red), green(green), blue(blue), alpha(alpha) {}

    static std::optional<CSSColor> parse(std::string_view text);

    // BT.601 luma below one half; alpha takes no part.
    bool isDark() const { return (0.299 * red + 0.587 * green) + 0.114 * blue < 0.5; }

    auto hashedFields() const { return std::tie(red, green, blue, alpha); }
    friend constexpr bool operator==(const CSSColor&, const CSSColor&) = default;
};

} // namespace vellquin
