/*
 * Checks the conversion of Cairo's ARGB32 pixels into alpha, red, green, blue bytes with the
 * colour no longer multiplied by alpha. Hand-made words cover the arithmetic, the row padding and
 * refused sizes, and a painted surface confirms that Cairo's own layout and stride are read the
 * same way.
 */
#include "Platform/TrayPixmap.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vellquin;

namespace {

// Pixels as Cairo keeps them: native-endian premultiplied 32-bit words.
std::vector<std::uint8_t> words(const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    // The copy keeps the machine's byte order: on a little-endian one 0xffff0000 lies in memory as
    // 00 00 ff ff.
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(TrayPixmap, CairoPixelsBecomeStraightARGBInNetworkOrder) {
    struct Row {
        const char* name;
        std::uint32_t cairo;
        std::vector<std::uint8_t> argb;
    };
    // Each colour is scaled by 255 over alpha: for the grey, 0x20 * 255 / 0x40 is 127.5, rounded
    // up to 0x80. Alpha zero has no such quotient and gives zeros.
    const Row rows[] = {
        {"opaque red", 0xffff0000, {0xff, 0xff, 0x00, 0x00}},
        {"half-transparent red is no longer premultiplied", 0x80800000, {0x80, 0xff, 0x00, 0x00}},
        {"a quarter-opaque grey", 0x40202020, {0x40, 0x80, 0x80, 0x80}},
        {"fully transparent", 0x00000000, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto bytes = words({row.cairo});
        const TrayPixmap pixmap = TrayPixmap::fromCairoARGB32(bytes.data(), 1, 1, 4);
        EXPECT_TRUE(pixmap.isValid());
        EXPECT_EQ(pixmap.argb, row.argb);
    }
}

TEST(TrayPixmap, RowPaddingIsLeftOutAndBadSizesGiveNothing) {
    // Two rows of one pixel, each row padded to eight bytes.
    const auto bytes = words({0xff0000ff, 0xdeadbeef, 0xff00ff00, 0xdeadbeef});
    // A stride of 8 against 4 bytes of pixel means the 0xdeadbeef words must not show up in the
    // result.
    const TrayPixmap pixmap = TrayPixmap::fromCairoARGB32(bytes.data(), 1, 2, 8);
    EXPECT_EQ(pixmap.width, 1);
    EXPECT_EQ(pixmap.height, 2);
    EXPECT_EQ(pixmap.argb, (std::vector<std::uint8_t>{0xff, 0, 0, 0xff, 0xff, 0, 0xff, 0}));

    EXPECT_FALSE(TrayPixmap::fromCairoARGB32(nullptr, 1, 1, 4).isValid());
    EXPECT_FALSE(TrayPixmap::fromCairoARGB32(bytes.data(), 0, 1, 4).isValid());
    EXPECT_FALSE(TrayPixmap::fromCairoARGB32(bytes.data(), 2, 1, 4).isValid()); // stride shorter than a row
    // Two by two pixels need 16 bytes and three are given, so validity depends on the byte count
    // as well as the sizes.
    TrayPixmap shortBytes{2, 2, {1, 2, 3}};
    EXPECT_FALSE(shortBytes.isValid());
}

TEST(TrayPixmap, ReadsARealCairoSurface) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may hold drawing back, so it is flushed before the memory is read directly.
    cairo_surface_flush(surface);
    const TrayPixmap pixmap =
        TrayPixmap::fromCairoARGB32(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
    // The checks below run with the surface gone, so the pixmap must hold its own bytes.
    cairo_surface_destroy(surface);
    ASSERT_TRUE(pixmap.isValid());
    for (std::size_t i = 0; i < pixmap.argb.size(); i += 4) {
        EXPECT_EQ(std::vector<std::uint8_t>(pixmap.argb.begin() + i, pixmap.argb.begin() + i + 4),
                  (std::vector<std::uint8_t>{0xff, 0, 0, 0xff}));
    }
}
