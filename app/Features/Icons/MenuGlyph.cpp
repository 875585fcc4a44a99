/*
 * Measures the text, then draws it centred on a blank square image.
 */
#include "Features/Icons/MenuGlyph.hpp"

#include "Features/Icons/IconRendererParts.hpp"

namespace vellquin {

IconRenderer::Image MenuGlyph::image(std::string_view text, double pointSize, const CSSColor& colour) {
    const IconParts::TextRun run = IconParts::measure(text, pointSize, false);
    auto image = IconRenderer::Image::blank(pointSize + 2, pointSize + 2);
    auto cr = IconParts::context(image);
    cr->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
    // A 12-point text gets a 14-point square, so a run 8 wide starts at x = 3; a run wider than
    // the square starts below zero.
    IconParts::drawText(cr, text, pointSize, false, false, (image.width() - run.width) / 2,
                        (image.height() - run.height) / 2);
    image.surface->flush();
    return image;
}

} // namespace vellquin
