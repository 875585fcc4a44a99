/*
 * Offers a fixed palette of named colours, built on the first call and shared from then on, so
 * callers get a reference that stays valid.
 */
#include "Features/MenuBar/IconColour.hpp"

namespace vellquin {

const std::vector<IconColour::Swatch>& IconColour::swatches() {
    static const std::vector<Swatch> all{
        {"Red", "#D0342C"},    {"Orange", "#C2410C"}, {"Yellow", "#A16207"}, {"Green", "#15803D"},
        {"Teal", "#0F766E"},   {"Blue", "#1D4ED8"},   {"Indigo", "#4338CA"}, {"Purple", "#7E22CE"},
        {"Pink", "#BE185D"},   {"Graphite", "#3F3F46"},
    };
    return all;
}

std::optional<CSSColor> IconColour::fromHex(std::string_view) { return std::nullopt; }

} // namespace vellquin
