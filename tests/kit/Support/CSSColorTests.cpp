// Colours read from computed CSS text.
#include "Support/CSSColor.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(CSSColor, ParsesHexAndRGBFunctions) {
    struct Row {
        const char* text;
        CSSColor expected;
    };
    // Channels are divided by 255 without clamping, so 300 stays above 1 and -10 below 0. A short
    // hex digit is doubled: in #0f8 the 8 becomes 88, which is 136. Commas, slashes and spaces all
    // separate alike, and a fourth number is the alpha with either function name.
    const Row rows[] = {
        {"#fff", {1, 1, 1, 1}},
        {"#FFF", {1, 1, 1, 1}},
        {" \n#ffffff\t\n ", {1, 1, 1, 1}},
        {"#0f8", {0, 1, 136 / 255.0, 1}},
        {"#80FF00", {128 / 255.0, 1, 0, 1}},
        {"rgb(255, 0, 0)", {1, 0, 0, 1}},
        {"RGB(255,0,0)", {1, 0, 0, 1}},
        {"rgba(0, 0, 0, 0.5)", {0, 0, 0, 0.5}},
        {"rgb(255 0 0 / 50%)", {1, 0, 0, 0.5}},
        {"rgb(100%, 50%, 0%)", {1, 0.5, 0, 1}},
        {"rgba(0, 0, 0, 0)", {0, 0, 0, 0}},
        {"rgb(300, -10, 0)", {300 / 255.0, -10 / 255.0, 0, 1}},
        {"rgba(1, 2, 3)", {1 / 255.0, 2 / 255.0, 3 / 255.0, 1}},
        {"rgb(0, 0, 0, 0.25)", {0, 0, 0, 0.25}},
        {"rgb( ,, 51 ,/ 102.0 , 2.55e2 )", {51 / 255.0, 102 / 255.0, 1, 1}},
        {"rgba(0, 0, 0, .5)", {0, 0, 0, 0.5}},
        {"rgb(+25.5, 0, 0)", {0.1, 0, 0, 1}},
        {"rgbx(0, 0, 0) tail", {0, 0, 0, 1}},
        {"rgb(\u00A00\u00A0, 0, 0)", {0, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CSSColor::parse(row.text), row.expected);
    }
}

TEST(CSSColor, RefusesOtherSyntax) {
    // Hex needs exactly three or six digits, and a function three or four finite decimal numbers.
    // The last text is three characters but six bytes long, so its length fits either way of
    // counting and its digits have to be what fails.
    for (const char* text :
         {"#ffff", "#ffffffff", "#ff", "#", "#ggg", "#-10000", "#+f+f+f", "# fff", "rgb(1, 2)", "rgb(1, 2, 3, 4, 5)",
          "rgb 1, 2, 3", "rgb)1, 2, 3(", "rgb(1, x, 3)", "rgb(inf, 0, 0)", "rgb(nan, 0, 0)", "rgb(1e999, 0, 0)",
          "rgb(0x10, 0, 0)", "rgb(1\t2, 3, 4)", "rgb(1\n, 2, 3)", "rgb(50%%, 0, 0)", "rgb(%, 0, 0)", "rgb(., 0, 0)",
          "rgb(1e, 0, 0)", "hsl(0, 0%, 0%)", "red", "transparent", "", "#\u00e9\u00e9\u00e9"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CSSColor::parse(text), std::nullopt);
    }
}

TEST(CSSColor, DarkByLuma) {
    struct Row {
        const char* text;
        bool dark;
    };
    // For greys the limit falls between 7f and 80. The channels do not weigh the same: full green
    // is light, full red is dark.
    const Row rows[] = {
        {"#808080", false}, {"#7f7f7f", true}, {"#000", true}, {"#fff", false}, {"rgba(0, 0, 0, 0)", true},
        {"#00ff00", false}, {"#ff0000", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto color = CSSColor::parse(row.text);
        // Stops here on a failed parse, since color is dereferenced next.
        ASSERT_TRUE(color);
        EXPECT_EQ(color->isDark(), row.dark);
    }
}
