#include "Library/ContentSize.hpp"

#include <algorithm>

namespace vellquin {

namespace {
// Not std::clamp: its result is undefined when the minimum exceeds the maximum.
double limit(double value, double min, double max) {
    return std::max(std::min(value, max), min);
}
} // namespace

ContentSize ContentSize::clamped(const ContentSize& min, const ContentSize& max) const {
    return ContentSize(limit(width, min.width, max.width), limit(height, min.height, max.height));
}

ContentSize ContentSize::fromJSON(const JSONReader& reader) {
    return ContentSize(reader.get<double>("width"), reader.get<double>("height"));
}

Json ContentSize::toJSON() const {
    return Json{{"height", height}, {"width", width}};
}

} // namespace vellquin
