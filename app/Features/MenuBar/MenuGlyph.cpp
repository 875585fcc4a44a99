/*
 * Gives a blank square image, two larger than the point size: 16 gives 18.
 */
#include "Features/MenuBar/MenuGlyph.hpp"

namespace vellquin {

IconRenderer::Image MenuGlyph::image(std::string_view, double pointSize, const CSSColor&) {
    return IconRenderer::Image::blank(pointSize + 2, pointSize + 2);
}

} // namespace vellquin
