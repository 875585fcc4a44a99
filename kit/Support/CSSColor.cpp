/*
 * Reads a colour from CSS text into channels where 1 is full strength. CSSColor::parse() trims and
 * lowercases the text, then picks the hexadecimal or the function reader by its first characters.
 * Each reader checks every part and gives nothing when one fails, so a half-read colour never gets
 * out.
 */
#include "Support/CSSColor.hpp"

#include "Support/Unicode.hpp"

#include <charconv>
#include <string>
#include <vector>

namespace vellquin {

namespace {

// Knows lower-case letters only, because parse() has already lowercased the text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<double> hexPair(char high, char low) {
    int h = hexDigit(high);
    int l = hexDigit(low);
    if (h < 0 || l < 0) return std::nullopt;
    return (h * 16 + l) / 255.0;
}

std::optional<CSSColor> parseHex(std::string_view digits) {
    std::string pairs;
    if (digits.size() == 6) {
        pairs = digits;
    } else if (digits.size() == 3) {
        // Each digit is doubled, so "f80" becomes "ff8800" and reads as 1, 136 / 255 (about 0.533)
        // and 0.
        for (char c : digits) pairs += {c, c};
    } else {
        return std::nullopt;
    }
    auto red = hexPair(pairs[0], pairs[1]);
    auto green = hexPair(pairs[2], pairs[3]);
    auto blue = hexPair(pairs[4], pairs[5]);
    if (!red || !green || !blue) return std::nullopt;
    return CSSColor(*red, *green, *blue, 1.0);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A finite decimal: sign, digits with an optional fraction, optional
// exponent. No "inf", "nan" or hexadecimal.
std::optional<double> number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point, so ".5" and "5." pass but a lone "." or sign does
    // not.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == text.size() || !isDigit(text[i])) return std::nullopt;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    if (i != text.size()) return std::nullopt;
    // The checks above have already refused a second sign, so "+-5" cannot turn into "-5" here.
    if (text.front() == '+') text.remove_prefix(1); // from_chars takes no "+"
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt; // out of range included
    return value;
}

// "50%" is 50 / 100; a plain number is divided by `scale`.
std::optional<double> channel(std::string_view component, double scale) {
    if (!component.empty() && component.back() == '%') {
        auto value = number(component.substr(0, component.size() - 1));
        if (!value) return std::nullopt;
        return *value / 100;
    }
    auto value = number(component);
    if (!value) return std::nullopt;
    return *value / scale;
}

std::optional<CSSColor> parseFunction(std::string_view text) {
    std::size_t open = text.find('(');
    std::size_t close = text.rfind(')');
    // Also refuses a ")" that comes before the "(", which would make the length below wrap round.
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return std::nullopt;
    std::string_view inside = text.substr(open + 1, close - open - 1);

    std::vector<std::string> components;
    std::size_t begin = 0;
    // Commas, spaces and slashes all separate alike and empty pieces are dropped, so "255, 0, 0"
    // gives three components and "255 0 0 / 50%" gives four. The loop ends because the last piece
    // sets begin one past the size.
    while (begin <= inside.size()) {
        std::size_t end = inside.find_first_of(", /", begin);
        if (end == std::string_view::npos) end = inside.size();
        std::string component = Unicode::trimWhitespace(inside.substr(begin, end - begin));
        if (!component.empty()) components.push_back(std::move(component));
        begin = end + 1;
    }
    if (components.size() != 3 && components.size() != 4) return std::nullopt;

    auto red = channel(components[0], 255);
    auto green = channel(components[1], 255);
    auto blue = channel(components[2], 255);
    std::optional<double> alpha = 1.0;
    // Alpha is already a share, so its scale is 1: "0.5" and "50%" both give 0.5, while a colour
    // channel of "128" gives 128 / 255.
    if (components.size() == 4) alpha = channel(components[3], 1);
    if (!red || !green || !blue || !alpha) return std::nullopt;
    return CSSColor(*red, *green, *blue, *alpha);
}

} // namespace

std::optional<CSSColor> CSSColor::parse(std::string_view text) {
    std::string css = Unicode::lowercased(Unicode::trimWhitespaceAndNewlines(text));
    // The view points into css, which must therefore outlive the reading below.
    std::string_view view = css;
    if (view.starts_with('#')) return parseHex(view.substr(1));
    // Takes rgb() and rgba() alike; the number of components decides whether there is an alpha.
    if (view.starts_with("rgb")) return parseFunction(view);
    return std::nullopt;
}

} // namespace vellquin
