/*
 * Converts a Cairo image pixel by pixel: shifts split each native word, so the output order is the
 * same on any machine, and the colours are divided by their alpha.
 */
#include "Platform/TrayPixmap.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vellquin {

TrayPixmap TrayPixmap::fromCairoARGB32(const std::uint8_t* data, int width, int height, int stride) {
    TrayPixmap pixmap;
    // Refused input gives the empty 0 by 0 pixmap, which isValid() rejects.
    if (data == nullptr || width <= 0 || height <= 0 || stride < width * 4) return pixmap;
    pixmap.width = width;
    pixmap.height = height;
    pixmap.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = pixmap.argb.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t word;
            // Copied, as `data` need not be aligned for a 32-bit read.
            std::memcpy(&word, row + x * 4, 4);
            const std::uint32_t a = word >> 24;
            auto straight = [a](std::uint32_t premultiplied) -> std::uint8_t {
                if (a == 0) return 0;
                // Rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
                // cap keeps a colour above its alpha from wrapping.
                return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (premultiplied * 255 + a / 2) / a));
            };
            *out++ = static_cast<std::uint8_t>(a);
            *out++ = straight((word >> 16) & 0xff);
            *out++ = straight((word >> 8) & 0xff);
            *out++ = straight(word & 0xff);
        }
    }
    return pixmap;
}

bool TrayPixmap::isValid() const {
    return width > 0 && height > 0 &&
           argb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

} // namespace vellquin
