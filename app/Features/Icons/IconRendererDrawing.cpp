// Drawing of the renderer's images: symbols, tints, greyscale, the playing
// mark, number badges and dividers.

#include "Features/Icons/IconRendererParts.hpp"
#include "Features/Icons/MenuGlyph.hpp"
#include "Platform/GObjectPtr.hpp"
#include "UI/SymbolRegistry.hpp"

#include "Support/Unicode.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace vellquin {

namespace {

// Half-way cases away from zero.
double rounded(double x) { return std::round(x); }

// A unit circle stretched to the box. The matrix is restored before the caller strokes, so the
// line width is not stretched with it; the path itself survives the restore. Width and height must
// be above zero, or the matrix cannot be inverted.
void ovalPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
    cr->save();
    cr->translate(x + w / 2, y + h / 2);
    cr->scale(w / 2, h / 2);
    cr->begin_new_sub_path();
    cr->arc(0, 0, 1, 0, 2 * std::numbers::pi);
    cr->close_path();
    cr->restore();
}

// The glyph's image, or the menu glyph of its text.
IconRenderer::Image baseImage(const IconRenderer::Glyph& glyph, double pointSize) {
    if (const auto* image = glyph.asImage()) return *image;
    return MenuGlyph::image(*glyph.asText(), pointSize);
}

// The caller owns the returned layout; both callers hand it to a GObjectPtr. The absolute size is
// in the context's units, which here are points of the image, so the desktop's font resolution
// does not change it. Bold wins over semibold.
PangoLayout* layout(cairo_t* cr, std::string_view text, double size, bool bold, bool semibold) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    g_autoptr(PangoFontDescription) font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold       ? PANGO_WEIGHT_BOLD
                                            : semibold ? PANGO_WEIGHT_SEMIBOLD
                                                       : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

} // namespace

// Divides by the constant and not by the surface's own device scale, so a surface put into an
// Image must hold exactly that many pixels a point. sized() redraws outside pictures for this
// reason.
double IconRenderer::Image::width() const { return surface ? surface->get_width() / double(scale) : 0; }
double IconRenderer::Image::height() const { return surface ? surface->get_height() / double(scale) : 0; }

IconRenderer::Image IconRenderer::Image::blank(double width, double height, bool isTemplate) {
    // The small subtraction keeps a product that lands a hair above a whole number from gaining a
    // pixel. A size may still come out larger than asked: 9.3 points need 18.6 pixels, get 19, and
    // width() then reports 9.5. A size of zero gives one pixel.
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32,
                                               std::max(1, int(std::ceil(width * scale - 1e-9))),
                                               std::max(1, int(std::ceil(height * scale - 1e-9))));
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    Image image;
    image.surface = surface;
    image.isTemplate = isTemplate;
    return image;
}

namespace IconParts {

// The image is const but its pixels are not: drawing here changes every copy that shares the
// surface.
Cairo::RefPtr<Cairo::Context> context(const IconRenderer::Image& image) {
    return Cairo::Context::create(image.surface);
}

// The scratch image has the same device scale as real ones, so the text is measured under the
// conditions it is drawn in. The size is the logical one, with line height and side bearings, not
// the inked area.
TextRun measure(std::string_view text, double size, bool bold, bool semibold) {
    auto scratch = IconRenderer::Image::blank(1, 1);
    auto cr = context(scratch);
    GObjectPtr<PangoLayout> run(layout(cr->cobj(), text, size, bold, semibold));
    PangoRectangle logical;
    pango_layout_get_extents(run.get(), nullptr, &logical);
    return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

// The point is the top-left corner of the text's layout, not its baseline. Colour and operator
// come from the context, which lets numbered() cut digits out with the same call.
void drawText(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view text, double size, bool bold, bool semibold,
              double x, double y) {
    GObjectPtr<PangoLayout> run(layout(cr->cobj(), text, size, bold, semibold));
    cr->move_to(x, y);
    pango_cairo_show_layout(cr->cobj(), run.get());
}

std::optional<IconRenderer::Image> symbol(std::string_view name, double pointSize) {
    if (!SymbolRegistry::contains(name)) return std::nullopt;
    auto image = IconRenderer::Image::blank(pointSize, pointSize, true);
    // Leaves a margin of one point on each side: 18 points give a side of 16 and an inset of 1.
    // Below 3 points the side stays at 1 and the margin shrinks.
    const double side = std::max(1.0, pointSize - 2);
    const double inset = (pointSize - side) / 2;
    if (!SymbolRegistry::draw(context(image), name, inset, inset, side)) return std::nullopt;
    image.surface->flush();
    // Set only after the drawing succeeded. Images made from this one start from blank() and so do
    // not carry the name.
    image.symbolic = IconRenderer::Symbolic{true, std::string(name)};
    return image;
}

IconRenderer::Image tinted(const IconRenderer::Image& image, const CSSColor& colour) {
    auto result = IconRenderer::Image::blank(image.width(), image.height());
    auto cr = context(result);
    cr->set_source(image.surface, 0, 0);
    cr->paint();
    cr->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
    // ATOP paints only where the image already has alpha and leaves that alpha unchanged, so soft
    // edges stay soft. An opaque colour replaces the original entirely; a translucent one lets it
    // show through.
    cr->set_operator(Cairo::Context::Operator::ATOP);
    cr->paint();
    result.surface->flush();
    return result;
}

IconRenderer::Image tintedText(std::string_view text, const CSSColor& colour, double pointSize) {
    // Three letters are set smaller to fit: at 18 points, one or two get 14.04 and three get
    // 11.16. Text that is still too wide widens the image, while the height stays.
    const double size = pointSize * (Unicode::characterCount(text) < 3 ? 0.78 : 0.62);
    const TextRun run = measure(text, size, false, true);
    auto image = IconRenderer::Image::blank(std::max(pointSize, run.width), pointSize);
    auto cr = context(image);
    cr->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
    drawText(cr, text, size, false, true, (image.width() - run.width) / 2, (image.height() - run.height) / 2);
    image.surface->flush();
    return image;
}

IconRenderer::Image greyscale(const IconRenderer::Image& image) {
    auto result = IconRenderer::Image::blank(image.width(), image.height());
    auto cr = context(result);
    cr->set_source(image.surface, 0, 0);
    cr->paint();
    // The pixels are edited in memory from here on, so Cairo must first finish its own drawing;
    // mark_dirty() afterwards tells it that they changed.
    result.surface->flush();
    unsigned char* data = result.surface->get_data();
    const int stride = result.surface->get_stride();
    for (int y = 0; y < result.surface->get_height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < result.surface->get_width(); ++x) {
            const std::uint32_t p = row[x];
            // Premultiplied channels: their luma is premultiplied as well.
            const double luma = 0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff);
            // No channel may exceed alpha in premultiplied form, so rounding is capped there.
            // Half-transparent red with alpha 128 and red 128 gives 38.27, so all three channels
            // become 38 and alpha stays 128. ARGB32 pixels are native 32-bit words, so the shifts
            // hold for either byte order.
            const std::uint32_t l = std::min<std::uint32_t>(p >> 24, std::uint32_t(std::lround(luma)));
            row[x] = (p & 0xff000000u) | (l << 16) | (l << 8) | l;
        }
    }
    result.surface->mark_dirty();
    return result;
}

IconRenderer::Image sized(const Cairo::RefPtr<Cairo::ImageSurface>& picture, double side) {
    auto result = IconRenderer::Image::blank(side, side);
    double sx = 1, sy = 1;
    // The picture may have a device scale of its own, so its size is worked out in its own units
    // before the factors are taken. The picture must not be null; an empty one gives a transparent
    // square.
    cairo_surface_get_device_scale(picture->cobj(), &sx, &sy);
    const double width = picture->get_width() / sx, height = picture->get_height() / sy;
    if (width <= 0 || height <= 0) return result;
    auto cr = context(result);
    cr->scale(side / width, side / height);
    cr->set_source(picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    result.surface->flush();
    return result;
}

} // namespace IconParts

IconRenderer::Glyph IconRenderer::playing(const Glyph& glyph, double pointSize) {
    const Image base = baseImage(glyph, pointSize);
    // A new image, since the base may share its surface with a cached glyph. It stays a template
    // if the base was one, and the black dot then takes the foreground with the rest.
    Image result = Image::blank(base.width(), base.height(), base.isTemplate);
    auto cr = IconParts::context(result);
    cr->set_source(base.surface, 0, 0);
    cr->paint();
    // The dot grows with the image but never falls below 3 points: a height of 18 gives 5.04, so
    // 5, and a height of 8 gives 2.24, so 3.
    const double d = std::max(3.0, rounded(0.28 * base.height()));
    // Top-right corner: the square (maxX − d, maxY − d) of a bottom-up image.
    const double x = base.width() - d, y = 0;
    // First clears a ring 1.5 points wide around the dot, so that it stands apart from the
    // picture. CLEAR ignores the source colour, and OVER must be set again or the dot would be
    // erased as well.
    cr->set_operator(Cairo::Context::Operator::CLEAR);
    ovalPath(cr, x - 1.5, y - 1.5, d + 3, d + 3);
    cr->fill();
    cr->set_operator(Cairo::Context::Operator::OVER);
    cr->set_source_rgb(0, 0, 0);
    ovalPath(cr, x, y, d, d);
    cr->fill();
    if (!base.isTemplate) {
        // A white rim, as the badge's: the black dot alone vanishes on a
        // dark panel.
        cr->set_source_rgb(1, 1, 1);
        cr->set_line_width(1);
        // Inset by half the line width, so the rim's outer edge meets the dot's: for a dot of 5
        // the oval is 4 wide and its stroke reaches out to 5.
        ovalPath(cr, x + 0.5, y + 0.5, d - 1, d - 1);
        cr->stroke();
    }
    result.surface->flush();
    return Glyph::image(result);
}

IconRenderer::Glyph IconRenderer::numbered(const Glyph& glyph, int number, double pointSize) {
    const Image base = baseImage(glyph, pointSize);
    const std::string label = std::to_string(number);
    const double fontSize = rounded(0.42 * pointSize);
    const IconParts::TextRun run = IconParts::measure(label, fontSize, true);
    const double h = rounded(0.58 * pointSize);
    // At 18 points the height is 10, so a label up to 5.5 wide sits in a circle and a longer one
    // stretches it into a pill: a width of 10 gives 14.5. The badge's size follows pointSize, its
    // corner the size of the base image.
    const double w = std::max(h, run.width + 0.45 * h);

    Image result = Image::blank(base.width(), base.height(), base.isTemplate);
    auto cr = IconParts::context(result);
    cr->set_source(base.surface, 0, 0);
    cr->paint();
    // Bottom-right corner.
    const double x = base.width() - w, y = base.height() - h;
    cr->set_operator(Cairo::Context::Operator::CLEAR);
    IconParts::pillPath(cr, x - 1.5, y - 1.5, w + 3, h + 3, h / 2);
    cr->fill();
    cr->set_operator(Cairo::Context::Operator::OVER);
    cr->set_source_rgb(0, 0, 0);
    IconParts::pillPath(cr, x, y, w, h, h / 2);
    cr->fill();
    const double labelX = x + w / 2 - run.width / 2, labelY = y + h / 2 - run.height / 2;
    // A template has only alpha to show, so digits painted on the badge would take the same colour
    // as the badge and vanish; they have to be holes.
    if (base.isTemplate) {
        // The digits cut out of the badge.
        cr->set_operator(Cairo::Context::Operator::CLEAR);
        IconParts::drawText(cr, label, fontSize, true, false, labelX, labelY);
        cr->set_operator(Cairo::Context::Operator::OVER);
    } else {
        cr->set_source_rgb(1, 1, 1);
        cr->set_line_width(1);
        // The outline is one point smaller than the badge, so the stroke stays within it;
        // pillPath() reduces the radius to fit.
        IconParts::pillPath(cr, x + 0.5, y + 0.5, w - 1, h - 1, h / 2);
        cr->stroke();
        IconParts::drawText(cr, label, fontSize, true, false, labelX, labelY);
    }
    result.surface->flush();
    return Glyph::image(result);
}

IconRenderer::Image IconRenderer::dividerLine(const std::optional<CSSColor>& colour, double height, double opacity) {
    Image image = Image::blank(5, height, !colour);
    auto cr = IconParts::context(image);
    const CSSColor ink = colour.value_or(CSSColor(0, 0, 0, 1));
    // The opacity takes the place of the colour's own alpha. In a template it is kept as the alpha
    // that the foreground is later painted through.
    cr->set_source_rgba(ink.red, ink.green, ink.blue, opacity);
    // Starts at 2 and ends at 3, leaving 2 points free on each side; a whole number keeps both
    // edges on pixel boundaries.
    cr->rectangle(rounded((5 - 1) / 2.0), 0, 1, height);
    cr->fill();
    image.surface->flush();
    return image;
}

void IconParts::pillPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                         double radius) {
    // The radius is capped at half of either side, since larger arcs would overlap. A box of 14 ×
    // 10 with radius 5 has half circles at its ends and straight edges 4 long.
    const double r = std::min({radius, w / 2, h / 2});
    const double pi = std::numbers::pi;
    cr->begin_new_sub_path();
    // The arcs run clockwise from the top right, with y pointing down, and Cairo adds the straight
    // edge from the end of one to the start of the next. Their order matters: another would draw
    // those edges across the shape.
    cr->arc(x + w - r, y + r, r, -pi / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, pi / 2);
    cr->arc(x + r, y + h - r, r, pi / 2, pi);
    cr->arc(x + r, y + r, r, pi, 3 * pi / 2);
    cr->close_path();
}

} // namespace vellquin
