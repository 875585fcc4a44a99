#pragma once
// One size of a tray icon as the StatusNotifierItem protocol carries it:
// width, height and ARGB32 pixels, each pixel four bytes A, R, G, B (network
// byte order), not premultiplied, rows top to bottom without padding.

#include <cstdint>
#include <vector>

namespace vellquin {

struct TrayPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;

    // From a Cairo ARGB32 image (premultiplied, native-endian 32-bit words,
    // `stride` bytes a row), as Cairo::ImageSurface::get_data() gives it.
    static TrayPixmap fromCairoARGB32(const std::uint8_t* data, int width, int height, int stride);

    // Width and height positive and the bytes exactly width × height × 4.
    bool isValid() const;

    friend bool operator==(const TrayPixmap&, const TrayPixmap&) = default;
};

} // namespace vellquin
