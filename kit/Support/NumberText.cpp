#include "Support/NumberText.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace vellquin::NumberText {

std::string rounded(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    double whole = std::round(value);
    if (whole == 0) return "0"; // no "-0" for -0.4
    // The largest double has 309 digits.
    std::array<char, 400> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole, std::chars_format::fixed, 0);
    if (error != std::errc()) return "NaN";
    return std::string(buffer.data(), end);
}

} // namespace vellquin::NumberText
