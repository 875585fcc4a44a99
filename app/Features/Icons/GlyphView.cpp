#include "Features/Icons/GlyphView.hpp"

#include "Support/PlainText.hpp"

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>

namespace vellquin {

namespace {

// Whether two glyphs draw the same: one shared image (the renderer draws a
// generic symbol once for every shortcut that shows it) or the same text.
bool drawsTheSame(const IconRenderer::Glyph& a, const IconRenderer::Glyph& b) {
    if (const std::string* text = a.asText()) return b.asText() && *b.asText() == *text;
    const IconRenderer::Image* image = a.asImage();
    const IconRenderer::Image* other = b.asImage();
    return image && other && image->surface && image->surface == other->surface &&
           image->isTemplate == other->isTemplate;
}

} // namespace

GlyphView::GlyphView(int frame, int pixels) : Glib::ObjectBase(typeid(GlyphView)), frame_(frame), pixels_(pixels) {}

void GlyphView::show(const std::optional<IconRenderer::Glyph>& glyph) {
    if (!glyph && !glyph_) return;
    if (glyph && glyph_ && drawsTheSame(*glyph, *glyph_)) return;
    glyph_ = glyph;
    texture_.reset();
    text_.reset();
    if (const IconRenderer::Image* image = glyph_ ? glyph_->asImage() : nullptr; image && !image->isTemplate) {
        std::vector<std::uint8_t> png = IconRenderer::png(*image, IconRenderer::foreground(false));
        try {
            texture_ = Gdk::Texture::create_from_bytes(Glib::Bytes::create(png.data(), png.size()));
        } catch (const Glib::Error&) {
            // Shown as nothing, as an image that cannot be read is.
        }
    }
    if (const std::string* text = glyph_ ? glyph_->asText() : nullptr) {
        text_ = create_pango_layout(PlainText::forDisplay(*text));
    }
    queue_draw();
}

Gtk::SizeRequestMode GlyphView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void GlyphView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                              int& naturalBaseline) const {
    minimum = natural = frame_;
    // Letters as wide or tall as the frame or more take their own size, as a
    // label does.
    if (text_) {
        int width = 0;
        int height = 0;
        text_->get_pixel_size(width, height);
        minimum = natural = std::max(frame_, orientation == Gtk::Orientation::HORIZONTAL ? width : height);
    }
    minimumBaseline = naturalBaseline = -1;
}

void GlyphView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const int width = get_width();
    const int height = get_height();
    if (!glyph_ || width <= 0 || height <= 0) return;
    GtkSnapshot* raw = snapshot->gobj();
    if (text_) {
        // Where a label centres its text.
        Pango::Rectangle ink;
        Pango::Rectangle logical;
        text_->get_pixel_extents(ink, logical);
        const Gdk::RGBA colour = get_style_context()->get_color();
        const graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(std::floor((width - logical.get_width()) / 2.0)),
                                                        static_cast<float>(std::floor((height - logical.get_height()) / 2.0)));
        gtk_snapshot_save(raw);
        gtk_snapshot_translate(raw, &at);
        gtk_snapshot_append_layout(raw, text_->gobj(), colour.gobj());
        gtk_snapshot_restore(raw);
        return;
    }
    const IconRenderer::Image* image = glyph_->asImage();
    if (!image) return;
    if (texture_) {
        // As an image widget draws a picture at its pixel size: kept to its
        // shape, in the middle.
        const double w = texture_->get_width();
        const double h = texture_->get_height();
        if (w <= 0 || h <= 0) return;
        const double fit = pixels_ / std::max(w, h);
        const graphene_rect_t bounds = GRAPHENE_RECT_INIT(
            static_cast<float>(std::floor((width - w * fit) / 2)), static_cast<float>(std::floor((height - h * fit) / 2)),
            static_cast<float>(w * fit), static_cast<float>(h * fit));
        gtk_snapshot_append_texture(raw, texture_->gobj(), &bounds);
        return;
    }
    // An image that could not be read shows nothing.
    if (!image->isTemplate || !image->surface || image->width() <= 0 || image->height() <= 0) return;
    // A template's coverage masks the text colour, filling the frame.
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    cairo_t* cairo = gtk_snapshot_append_cairo(raw, &bounds);
    auto context = Cairo::make_refptr_for_instance<Cairo::Context>(new Cairo::Context(cairo, true));
    const double fit = std::min(width / image->width(), height / image->height());
    const Gdk::RGBA colour = get_style_context()->get_color();
    context->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    context->translate((width - image->width() * fit) / 2, (height - image->height() * fit) / 2);
    context->scale(fit, fit);
    context->mask(image->surface, 0, 0);
}

} // namespace vellquin
