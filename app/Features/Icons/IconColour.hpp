#pragma once
// The named tint colours the shortcut editor offers, and the reading of the
// hex text a colour tint stores.

#include "Support/CSSColor.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct IconColour {
    struct Swatch {
        std::string name;
        // "#" and six upper-case hexadecimal digits.
        std::string hex;

        const std::string& id() const { return hex; }
        friend bool operator==(const Swatch&, const Swatch&) = default;
    };

    // Red, Orange, Yellow, Green, Teal, Blue, Indigo, Purple, Pink, Graphite.
    static const std::vector<Swatch>& swatches();

    // The opaque sRGB colour of "#RRGGBB" or "RRGGBB" (spaces and tabs
    // around it allowed, digits in either case); nothing for any other text.
    static std::optional<CSSColor> fromHex(std::string_view text);
};

} // namespace vellquin
