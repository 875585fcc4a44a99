/*
 * Limits zoom factors and finds the neighbouring step by scanning the ascending table from either
 * end.
 */
#include "Library/PageZoom.hpp"

#include "Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace vellquin::PageZoom {

namespace {
constexpr double slack = 0.001;
}

double clamped(double factor) {
    // Without this test NaN would come back unchanged, since its comparisons are all false.
    if (std::isnan(factor)) return smallest;
    return std::min(std::max(factor, smallest), largest);
}

double largerThan(double factor) {
    // From 1.0995 the bar is 1.1005, so 1.1 is passed over and 1.25 returned.
    for (double step : steps)
        if (step > factor + slack) return step;
    return largest;
}

double smallerThan(double factor) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < factor - slack) return *it;
    return smallest;
}

std::string title(double factor) {
    return NumberText::rounded(factor * 100) + "%";
}

} // namespace vellquin::PageZoom
