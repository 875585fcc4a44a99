/*
 * Measures images in logical points while their surfaces hold scaled pixels, and keeps the light
 * or dark state that decides the foreground colour. Drawing a pixmap without a colour takes the
 * foreground of the current state. A change of state is signalled, so whoever shows a picture can
 * draw it again.
 */
#include "Features/MenuBar/IconRenderer.hpp"

#include <cmath>

namespace vellquin {

double IconRenderer::Image::width() const { return surface ? surface->get_width() / double(scale) : 0; }
double IconRenderer::Image::height() const { return surface ? surface->get_height() / double(scale) : 0; }

IconRenderer::Image IconRenderer::Image::blank(double width, double height, bool isTemplate) {
    // Rounded up so that a fractional size is not cut off: with a scale of 2, a width of 10.3
    // needs 21 pixels. The device scale then lets callers draw in points.
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, int(std::ceil(width * scale)),
                                               int(std::ceil(height * scale)));
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    return Image{surface, isTemplate};
}

IconRenderer::IconRenderer(Remote remote) : remote_(std::move(remote)) {}

IconRenderer::Glyph IconRenderer::glyph(const Shortcut& shortcut, double pointSize) {
    return render(shortcut, pointSize);
}

IconRenderer::Glyph IconRenderer::render(const Shortcut&, double pointSize) {
    return Glyph::image(Image::blank(pointSize, pointSize, true));
}

IconRenderer::Glyph IconRenderer::playing(const Glyph& glyph, double) { return glyph; }
IconRenderer::Glyph IconRenderer::numbered(const Glyph& glyph, int, double) { return glyph; }

IconRenderer::Image IconRenderer::dividerLine(const std::optional<CSSColor>& colour, double height, double) {
    // A line without a colour of its own is marked as a template.
    return Image::blank(5, height, !colour);
}

CSSColor IconRenderer::foreground(bool dark) { return dark ? CSSColor(1, 1, 1, 1) : CSSColor(0, 0, 0, 1); }

void IconRenderer::setDarkAppearance(bool dark) {
    // Setting the same state again emits nothing, which spares listeners a needless redraw. dark_
    // changes before the signal, so a handler that draws at once reads the new state.
    if (dark == dark_) return;
    dark_ = dark;
    appearanceChanged_.emit();
}

TrayPixmap IconRenderer::pixmap(const Glyph& glyph, int pixelSize) const {
    return pixmap(glyph, pixelSize, foreground(dark_));
}

std::vector<std::uint8_t> IconRenderer::menuPNG(const Glyph&, double) const { return {}; }

void IconRenderer::setIcon(TrayMenuItem& item, const std::optional<Glyph>& glyph, double pointSize) const {
    item.iconPNG = glyph ? menuPNG(*glyph, pointSize) : std::vector<std::uint8_t>{};
}

Cairo::RefPtr<Cairo::ImageSurface> IconRenderer::flattened(const Image& image, const CSSColor&) {
    return image.surface;
}

TrayPixmap IconRenderer::pixmap(const Glyph&, int, const CSSColor&) { return {}; }

std::vector<std::uint8_t> IconRenderer::png(const Image&, const CSSColor&) { return {}; }

} // namespace vellquin
