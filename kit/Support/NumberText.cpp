/*
 * Turns numbers into display text: doubles are rounded and written straight from floating point,
 * counts are split by a list of group sizes. The locale overload only looks up the separator and
 * sizes, then hands them to the explicit one.
 */
#include "Support/NumberText.hpp"

#include <array>
#include <vector>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>

namespace vellquin::NumberText {

std::string rounded(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    double whole = std::round(value);
    if (whole == 0) return "0"; // no "-0" for -0.4
    // The largest double has 309 digits.
    std::array<char, 400> buffer{};
    // Fixed form with precision 0 gives neither a point nor an exponent, so 1e20 is written with
    // all 21 digits.
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole, std::chars_format::fixed, 0);
    if (error != std::errc()) return "NaN";
    return std::string(buffer.data(), end);
}

std::string grouped(std::uint64_t count, std::string_view separator, std::string_view grouping) {
    const std::string digits = std::to_string(count);
    if (separator.empty() || grouping.empty()) return digits;
    // The groups' sizes from the right.
    std::vector<std::size_t> cuts;
    std::size_t at = digits.size();
    std::size_t index = 0;
    std::size_t size = 0;
    // "1234567" with sizes 3 and 2 is cut at 4, then at 2, giving "12,34,567"; with 3 alone it is
    // cut at 4 and 1.
    for (;;) {
        if (index < grouping.size()) {
            const auto byte = static_cast<unsigned char>(grouping[index++]);
            if (byte == 0) {
                index = grouping.size(); // the last size, repeated
            } else if (byte == static_cast<unsigned char>(CHAR_MAX)) {
                break;
            } else {
                size = byte;
            }
        }
        // Stopping when the digits left just fill a group keeps a separator from the front: "123"
        // with size 3 gets none.
        if (size == 0 || at <= size) break;
        at -= size;
        cuts.push_back(at);
    }
    std::string out;
    std::size_t from = 0;
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        out.append(digits, from, *cut - from);
        out += separator;
        from = *cut;
    }
    out.append(digits, from, std::string::npos);
    return out;
}

std::string grouped(std::uint64_t count) {
    // Read on the one thread that sets the locale.
    const std::lconv* numeric = std::localeconv();
    if (!numeric || !numeric->thousands_sep || !numeric->grouping) return std::to_string(count);
    // The view made from the grouping leaves out its closing 0 byte, but the loop repeats the last
    // size once the bytes run out, so the meaning is kept.
    return grouped(count, numeric->thousands_sep, numeric->grouping);
}

} // namespace vellquin::NumberText
