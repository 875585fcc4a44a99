/*
 * Turns encoded picture bytes into a Cairo surface and a surface back into PNG bytes. decode()
 * feeds the whole body to a GdkPixbuf loader, whose size-prepared signal stops oversized pictures
 * early, then copies the pixels into a new surface that owns them. Failures come back as a null
 * surface or an empty optional, with no reason given.
 */
#include "Features/Icons/SiteIconImage.hpp"

#include "Platform/GObjectPtr.hpp"
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>

namespace vellquin::SiteIconImage {

namespace {

// Asks the loader to stop before it allocates the pixels: a size of 0 makes
// every GdkPixbuf loader give up with an error.
void refuseHugeImages(GdkPixbufLoader* loader, int width, int height, gpointer) {
    // The limit itself passes: 2048 by 2048 is decoded, while 2049 by 16 is refused.
    if (width > largestSide || height > largestSide) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

Cairo::RefPtr<Cairo::ImageSurface> surfaceFrom(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The loop below reads one byte per channel and, with alpha, in[3], so other layouts must be
    // turned away here.
    if (width <= 0 || height <= 0 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
        return {};
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
    if (surface->get_status() != CAIRO_STATUS_SUCCESS) return {};
    surface->flush();
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    const int stride = surface->get_stride();
    unsigned char* target = surface->get_data();
    for (int y = 0; y < height; ++y) {
        const guint8* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x, in += channels) {
            const std::uint32_t a = alpha ? in[3] : 255;
            // Cairo wants colour already scaled by alpha; adding 127 rounds to nearest. For c =
            // 200 and a = 128: (25600 + 127) / 255 = 100.
            auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (premultiplied(in[0]) << 16) | (premultiplied(in[1]) << 8) | premultiplied(in[2]);
        }
    }
    surface->mark_dirty();
    return surface;
}

} // namespace

Cairo::RefPtr<Cairo::ImageSurface> decode(std::string_view bytes) {
    if (bytes.empty()) return {};
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(refuseHugeImages), nullptr);
    const auto* data = reinterpret_cast<const guchar*>(bytes.data());
    const bool written = gdk_pixbuf_loader_write(loader.get(), data, bytes.size(), nullptr);
    // Closing is needed either way; its error says the data was incomplete.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    // A broken or cut-off body can leave a partly filled pixbuf in the loader, so both results are
    // checked before asking for it.
    if (!written || !closed) return {};
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get()); // owned by the loader
    if (!pixbuf) return {};
    return surfaceFrom(pixbuf);
}

std::optional<std::string> png(const Cairo::RefPtr<Cairo::ImageSurface>& image) {
    if (!image) return std::nullopt;
    std::string bytes;
    // Cairo may call this several times for one picture; the closure is the string that collects
    // the pieces.
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(image->cobj(), append, &bytes) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return bytes;
}

} // namespace vellquin::SiteIconImage
