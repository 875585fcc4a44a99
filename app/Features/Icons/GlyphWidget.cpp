/*
 * Turns a glyph into a new managed widget: a label for text, a drawing area for a template image,
 * an image widget for other pictures. The template path keeps the surface and paints it in the
 * current text colour at each draw, while other images are encoded to PNG and loaded as a texture
 * once. Callers of the image path alone must handle null, which a texture that fails to load
 * gives.
 */
#include "Features/Icons/GlyphWidget.hpp"

#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/SymbolImage.hpp"

#include <gdkmm/texture.h>
#include <gtkmm/image.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

namespace vellquin::GlyphWidget {

namespace {

// A template image's coverage masking the widget's text colour, as the
// app's own symbols are drawn.
class TemplateImage : public Gtk::DrawingArea {
public:
    TemplateImage(Cairo::RefPtr<Cairo::ImageSurface> surface, double width, double height, int pixels)
        : surface_(std::move(surface)), width_(width), height_(height) {
        set_content_width(pixels);
        set_content_height(pixels);
        set_halign(Gtk::Align::CENTER);
        set_valign(Gtk::Align::CENTER);
        set_draw_func(sigc::mem_fun(*this, &TemplateImage::draw));
        redrawOnThemeChange(*this);
    }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
        if (!surface_ || width_ <= 0 || height_ <= 0) return;
        // The smaller ratio keeps the whole image inside the area: 48 by 32 in a 24 by 24 area
        // gives min(0.5, 0.75) = 0.5, drawn 24 by 16.
        const double fit = std::min(width / width_, height / height_);
        const Gdk::RGBA colour = get_style_context()->get_color();
        context->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
        // Moves before scaling, so the margins stay in widget units; in that example the image
        // starts 4 down.
        context->translate((width - width_ * fit) / 2, (height - height_ * fit) / 2);
        context->scale(fit, fit);
        context->mask(surface_, 0, 0);
    }

    Cairo::RefPtr<Cairo::ImageSurface> surface_;
    double width_;
    double height_;
};

} // namespace

// A shortcut's icon shows beside its name, or in a control named by it.
Gtk::Widget* image(const IconRenderer::Image& image, int pixels) {
    if (image.isTemplate) {
        auto* drawn = Gtk::make_managed<TemplateImage>(image.surface, image.width(), image.height(), pixels);
        AccessibleNames::decorative(*drawn);
        return drawn;
    }
    std::vector<std::uint8_t> png = IconRenderer::png(image, IconRenderer::foreground(false));
    try {
        // An image keeps to its pixel size; a picture would grow to the
        // texture's own size.
        auto* shown =
            Gtk::make_managed<Gtk::Image>(Gdk::Texture::create_from_bytes(Glib::Bytes::create(png.data(), png.size())));
        shown->set_pixel_size(pixels);
        AccessibleNames::decorative(*shown);
        return shown;
    } catch (const Glib::Error&) {
        return nullptr;
    }
}

Gtk::Widget* make(IconRenderer& icons, const IconRenderer::Glyph& glyph, int frame, int pixels) {
    if (const std::string* text = glyph.asText()) {
        auto* letters = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(*text));
        // Keeps characters such as "<", "&" and "_" literal.
        letters->set_use_markup(false);
        letters->set_use_underline(false);
        letters->set_size_request(frame, frame);
        return letters;
    }
    (void)icons;
    Gtk::Widget* shown = image(*glyph.asImage(), pixels);
    // An empty label stands in for an unreadable image, so the frame's space is still held.
    if (!shown) shown = Gtk::make_managed<Gtk::Label>();
    // A template grows with this minimum, since it draws to its allocated size: frame 28 and
    // pixels 20 draw it at 28, while an ordinary image stays at 20.
    shown->set_size_request(frame, frame);
    return shown;
}

} // namespace vellquin::GlyphWidget
