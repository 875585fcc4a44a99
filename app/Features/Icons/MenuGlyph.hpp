#pragma once
// A short text (letters or an emoji) drawn as a square image for menus and
// for the marks put on a text glyph: (p + 2) × (p + 2) points, the text in
// the p-point system font, centred.

#include "Features/Icons/IconRenderer.hpp"
#include "Support/CSSColor.hpp"

#include <string_view>

namespace vellquin {

struct MenuGlyph {
    // Letters in `colour` (black unless given); emoji in their own colours.
    static IconRenderer::Image image(std::string_view text, double pointSize,
                                     const CSSColor& colour = CSSColor(0, 0, 0, 1));
};

} // namespace vellquin
