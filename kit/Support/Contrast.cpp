/*
 * Measures how well two colours read against each other and picks or adjusts a text colour until
 * it reads. Channels are made linear, weighted into a luminance and compared as a ratio, which
 * ink() and readableOn() then use to decide.
 */
#include "Support/Contrast.hpp"

#include <algorithm>
#include <cmath>

namespace vellquin::Contrast {

namespace {

double linear(double channel) {
    const double c = std::clamp(channel, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The steps readableOn takes towards the ink.
constexpr int steps = 50;

} // namespace

double luminance(const CSSColor& colour) {
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double ratio(const CSSColor& a, const CSSColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter; the 0.05 keeps the
    // divisor above zero on black.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

CSSColor over(const CSSColor& colour, const CSSColor& ground) {
    const double a = std::clamp(colour.alpha, 0.0, 1.0);
    return {colour.red * a + ground.red * (1 - a), colour.green * a + ground.green * (1 - a),
            colour.blue * a + ground.blue * (1 - a), 1};
}

CSSColor mixed(const CSSColor& from, const CSSColor& to, double share) {
    return over(CSSColor(to.red, to.green, to.blue, share), from);
}

CSSColor ink(const CSSColor& ground) {
    const CSSColor black(0, 0, 0, 1);
    const CSSColor white(1, 1, 1, 1);
    return ratio(white, ground) >= ratio(black, ground) ? white : black;
}

CSSColor readableOn(const CSSColor& wanted, const CSSColor& ground, const CSSColor& ink, double least) {
    for (int step = 0; step <= steps; ++step) {
        // Step 0 tries the wanted colour itself, and each later step goes 2% further, so the first
        // that passes is the nearest of those tried.
        const CSSColor tried = mixed(wanted, ink, static_cast<double>(step) / steps);
        if (ratio(tried, ground) >= least) return tried;
    }
    return CSSColor(ink.red, ink.green, ink.blue, 1);
}

} // namespace vellquin::Contrast
