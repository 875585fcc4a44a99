#include "Features/Icons/IconColour.hpp"

#include "Support/Unicode.hpp"

#include <cstdint>

namespace vellquin {

const std::vector<IconColour::Swatch>& IconColour::swatches() {
    static const std::vector<Swatch> all{
        {"Red", "#D0342C"},  {"Orange", "#C2410C"}, {"Yellow", "#A16207"}, {"Green", "#15803D"},
        {"Teal", "#0F766E"}, {"Blue", "#1D4ED8"},   {"Indigo", "#4338CA"}, {"Purple", "#7E22CE"},
        {"Pink", "#BE185D"}, {"Graphite", "#3F3F46"},
    };
    return all;
}

std::optional<CSSColor> IconColour::fromHex(std::string_view text) {
    std::string digits = Unicode::trimWhitespace(text);
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    if (Unicode::characterCount(digits) != 6) return std::nullopt;
    // As an unsigned integer parser reads it: one sign may lead (it counts
    // among the six), and a negative number is only good when it is zero.
    std::string_view rest = digits;
    bool negative = false;
    if (rest.front() == '+' || rest.front() == '-') {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    std::uint32_t value = 0;
    for (char c : rest) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + std::uint32_t(digit);
    }
    if (negative && value != 0) return std::nullopt;
    return CSSColor(((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0, 1);
}

} // namespace vellquin
