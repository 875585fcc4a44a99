#include "Features/Icons/GlyphWidget.hpp"

#include "Support/PlainText.hpp"

#include <gdkmm/texture.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace vellquin::GlyphWidget {

Gtk::Widget* make(IconRenderer& icons, const IconRenderer::Glyph& glyph, int frame, int pixels) {
    if (const std::string* text = glyph.asText()) {
        auto* letters = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(*text));
        letters->set_use_markup(false);
        letters->set_use_underline(false);
        letters->set_size_request(frame, frame);
        return letters;
    }
    std::vector<std::uint8_t> png = IconRenderer::png(*glyph.asImage(), IconRenderer::foreground(icons.isDarkAppearance()));
    try {
        // An image keeps to its pixel size; a picture would grow to the
        // texture's own size.
        auto* image =
            Gtk::make_managed<Gtk::Image>(Gdk::Texture::create_from_bytes(Glib::Bytes::create(png.data(), png.size())));
        image->set_pixel_size(pixels);
        image->set_size_request(frame, frame);
        return image;
    } catch (const Glib::Error&) {
        auto* empty = Gtk::make_managed<Gtk::Label>();
        empty->set_size_request(frame, frame);
        return empty;
    }
}

} // namespace vellquin::GlyphWidget
