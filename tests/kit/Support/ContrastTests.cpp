#include "Support/Contrast.hpp"

#include <gtest/gtest.h>

namespace vellquin {
namespace {

CSSColor hex(unsigned value) {
    return CSSColor(((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0, 1);
}

TEST(Contrast, RatiosAreWCAGsFromOneToTwentyOne) {
    struct Row {
        unsigned a;
        unsigned b;
        double ratio;
    };
    // Figures from WCAG 2's own examples and its formula.
    const Row rows[] = {
        {0x000000, 0xffffff, 21.0},
        {0xffffff, 0xffffff, 1.0},
        {0x777777, 0xffffff, 4.48},
        {0x767676, 0xffffff, 4.54},
        // The find row's old red on an orange page: hard to read.
        {0xff3b30, 0xff9500, 1.61},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a);
        EXPECT_NEAR(Contrast::ratio(hex(row.a), hex(row.b)), row.ratio, 0.01);
        EXPECT_NEAR(Contrast::ratio(hex(row.b), hex(row.a)), row.ratio, 0.01);
    }
    // Half of black over white.
    const CSSColor half = Contrast::over(CSSColor(0, 0, 0, 0.5), hex(0xffffff));
    EXPECT_EQ(half, CSSColor(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(Contrast::mixed(hex(0xffffff), hex(0x000000), 0.25), CSSColor(0.75, 0.75, 0.75, 1));
}

TEST(Contrast, InkAndTheTextsMadeFromItReadOnEveryGround) {
    const CSSColor reds[] = {hex(0xff3b30), hex(0xc01c28), hex(0xff7b63)};
    // Every ground of a grid through the colour cube, the greys that read
    // worst with either ink among them.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                const CSSColor ground(r / 255.0, g / 255.0, b / 255.0, 1);
                const CSSColor ink = Contrast::ink(ground);
                ASSERT_GE(Contrast::ratio(ink, ground), 4.58) << r << " " << g << " " << b;
                for (const CSSColor& red : reds) {
                    ASSERT_GE(Contrast::ratio(Contrast::readableOn(red, ground, ink), ground), Contrast::readable)
                        << r << " " << g << " " << b;
                }
                const CSSColor faint = Contrast::mixed(ink, ground, 0.45);
                ASSERT_GE(Contrast::ratio(Contrast::readableOn(faint, ground, ink), ground), Contrast::readable);
            }
        }
    }
    // A text that reads already stays as it is; black ink on orange.
    EXPECT_EQ(Contrast::readableOn(hex(0xffffff), hex(0x000000), hex(0xffffff)), hex(0xffffff));
    EXPECT_EQ(Contrast::ink(hex(0xff9500)), hex(0x000000));
    EXPECT_EQ(Contrast::ink(hex(0x1a5fb4)), hex(0xffffff));
}

} // namespace
} // namespace vellquin
