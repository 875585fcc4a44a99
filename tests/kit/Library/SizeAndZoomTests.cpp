// Content sizes, size presets, surface limits and zoom steps.
#include "Library/ContentSize.hpp"
#include "Library/PageZoom.hpp"
#include "Library/SizePreset.hpp"
#include "Library/SurfaceLimits.hpp"
#include "Support/JSONWriter.hpp"
#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellquin;

using vellquin::testing::decodingFailure;

TEST(ContentSize, ClampsEachDimensionMaximumFirstThenMinimum) {
    struct Row {
        const char* name;
        ContentSize size, min, max, expected;
    };
    // The maximum is applied first and the minimum last, so the minimum wins when the two
    // conflict: a width of 900 is cut to 200 and then raised to 400. std::clamp can't replace
    // this, as its behaviour is undefined when the lower bound exceeds the upper. Each dimension
    // is handled alone, so widening 200 to 320 leaves the height of 1000 untouched.
    const Row rows[] = {
        {"narrow is widened", {200, 1000}, SurfaceLimits::popoverMinimum, ContentSize::unbounded, {320, 1000}},
        {"short is heightened", {500, 100}, SurfaceLimits::popoverMinimum, ContentSize::unbounded, {500, 240}},
        {"too big is cut", {2000, 2000}, {100, 100}, {1000, 800}, {1000, 800}},
        {"inside stays", {500, 500}, {100, 100}, {1000, 800}, {500, 500}},
        {"minimum above maximum wins", {50, 50}, {400, 300}, {200, 100}, {400, 300}},
        {"minimum above maximum wins from above", {900, 900}, {400, 300}, {200, 100}, {400, 300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.size.clamped(row.min, row.max), row.expected);
    }
}

TEST(ContentSize, JSONIsWidthAndHeight) {
    ContentSize size(390.5, 760);
    // Keys come out in alphabetical order, and a whole number is written without a fraction, as
    // 760 and not 760.0.
    EXPECT_EQ(JSONWriter::pretty(toJSON(size)), "{\n  \"height\" : 760,\n  \"width\" : 390.5\n}");
    // The extra depth key is ignored on reading.
    Json json = JSONReader::parse(R"({"width": 390.5, "height": 760, "depth": 3})");
    EXPECT_EQ(JSONReader(json).as<ContentSize>(), size);
}

TEST(ContentSize, JSONNeedsBothNumbers) {
    struct Row {
        const char* name;
        const char* document;
        DecodingError::Kind kind;
    };
    // Missing, null and wrongly typed are three different errors, and the text "1" is not
    // converted to a number.
    const Row rows[] = {
        {"missing height", R"({"width": 1})", DecodingError::Kind::keyNotFound},
        {"null width", R"({"width": null, "height": 1})", DecodingError::Kind::valueNotFound},
        {"text width", R"({"width": "1", "height": 1})", DecodingError::Kind::typeMismatch},
        {"not an object", R"([1, 2])", DecodingError::Kind::typeMismatch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto error = decodingFailure<ContentSize>(row.document);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.kind);
    }
}

TEST(SizePreset, CasesInOrderWithTitlesSizesAndLabels) {
    vellquin::testing::expectRawCases<SizePreset>(
        {{SizePreset::phone, "phone"}, {SizePreset::tablet, "tablet"}, {SizePreset::desktop, "desktop"}});
    struct Row {
        SizePreset preset;
        const char* title;
        ContentSize size;
        const char* label;
    };
    // The label joins title and pixels with two spaces. Matching the size back to its preset also
    // requires that no two presets share a size.
    const Row rows[] = {
        {SizePreset::phone, "Phone", {390, 760}, "Phone  390 × 760"},
        {SizePreset::tablet, "Tablet", {820, 900}, "Tablet  820 × 900"},
        {SizePreset::desktop, "Desktop", {1200, 800}, "Desktop  1200 × 800"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(title(row.preset), row.title);
        EXPECT_EQ(size(row.preset), row.size);
        EXPECT_EQ(label(row.preset), row.label);
        EXPECT_EQ(matchingPreset(row.size), row.preset);
    }
    // The defaults for new surfaces equal presets, so changing one side alone would make an
    // untouched popover or window show as custom.
    EXPECT_EQ(size(SizePreset::phone), SurfaceLimits::popoverDefault);
    EXPECT_EQ(size(SizePreset::desktop), SurfaceLimits::windowDefault);
    EXPECT_EQ(fromRawValue<SizePreset>("Phone"), std::nullopt);
}

TEST(SizePreset, MatchingIsExactAndOtherSizesAreCustom) {
    // Matching compares the exact doubles while the label shows rounded pixels, so this size reads
    // 390 × 760 and is still custom.
    ContentSize almostPhone(390.0001, 760);
    EXPECT_EQ(matchingPreset(almostPhone), std::nullopt);
    EXPECT_EQ(labelOf(almostPhone), "Custom  390 × 760");
    EXPECT_EQ(labelOf({390, 760}), "Phone  390 × 760");
    // Width and height are not interchangeable: a phone turned on its side matches no preset.
    EXPECT_EQ(matchingPreset({760, 390}), std::nullopt);
}

TEST(SizePreset, PixelsRoundHalvesAwayFromZero) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        ContentSize size;
        const char* text;
    };
    // Rounding to even would turn 820.5 into 820 and 0.5 into 0. The -0.4 row must also lose its
    // sign, because rounding it in floating point gives a negative zero. 1e19 lies beyond the
    // signed 64-bit maximum of about 9.22e18, so a cast to such an integer would not be defined
    // for it.
    const Row rows[] = {
        {"halves up", {820.5, 899.5}, "821 × 900"},
        {"small", {0.4, 0.5}, "0 × 1"},
        {"negative halves away from zero", {-0.5, -0.4}, "-1 × 0"},
        {"past the 64-bit range keeps its digits", {1e19, 2}, "10000000000000000000 × 2"},
        {"not finite", {inf, -inf}, "∞ × -∞"},
        {"not a number", {std::nan(""), 1}, "NaN × 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pixels(row.size), row.text);
    }
}

TEST(PageZoom, StepsUpAndDownWithSlack) {
    struct Row {
        double factor;
        double up;
        double down;
    };
    // A factor within the slack of a step counts as being on it. 1.0995 is taken as 1.1, so up
    // goes to 1.25 and not to the barely different 1.1, and down goes to 1.0. A factor clearly
    // between steps, like 1.3, moves to its neighbours 1.5 and 1.25. Beyond the ends both
    // directions land on the nearest end: 0.2 gives 0.5 twice.
    const Row rows[] = {
        {1.0, 1.1, 0.9},      {1.0995, 1.25, 1.0}, {1.1005, 1.25, 1.0}, {1.0999, 1.25, 1.0},
        {1.1001, 1.25, 1.0},  {0.9995, 1.1, 0.9},  {1.3, 1.5, 1.25},    {0.2, 0.5, 0.5},
        {5, 3.0, 3.0},        {3.0, 3.0, 2.5},     {0.5, 0.75, 0.5},    {2.9995, 3.0, 2.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        EXPECT_EQ(PageZoom::largerThan(row.factor), row.up);
        EXPECT_EQ(PageZoom::smallerThan(row.factor), row.down);
    }
    // Ordering comparisons with NaN are false, so no step counts as beyond it, and each direction
    // ends at its own limit.
    EXPECT_EQ(PageZoom::largerThan(std::nan("")), PageZoom::largest);
    EXPECT_EQ(PageZoom::smallerThan(std::nan("")), PageZoom::smallest);
}

TEST(PageZoom, ClampsWithoutSnapping) {
    struct Row {
        double factor;
        double expected;
    };
    // A factor inside the range is kept even between steps, so 1.7 stays 1.7. NaN has to be
    // handled explicitly, since it compares as neither too small nor too large; it becomes the
    // lowest zoom.
    const Row rows[] = {{0.3, 0.5}, {4, 3.0}, {1.7, 1.7}, {0.5, 0.5}, {3.0, 3.0}, {std::nan(""), 0.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        EXPECT_EQ(PageZoom::clamped(row.factor), row.expected);
    }
    EXPECT_EQ(PageZoom::clamped(-std::numeric_limits<double>::infinity()), 0.5);
    EXPECT_EQ(PageZoom::clamped(std::numeric_limits<double>::infinity()), 3.0);
}

TEST(PageZoom, TitleIsRoundedPercent) {
    struct Row {
        double factor;
        const char* text;
    };
    // The factor is multiplied by 100 and then rounded, so 0.005 becomes 0.5 and shows as 1%.
    // Rounding also hides binary error: 1.1 * 100 is slightly more than 110. 1e17 gives 1e19
    // percent, again past the 64-bit range.
    const Row rows[] = {
        {1.25, "125%"}, {1.1, "110%"}, {0.9, "90%"}, {0.005, "1%"}, {0.004, "0%"}, {1.0, "100%"},
        {1e17, "10000000000000000000%"}, {-1e17, "-10000000000000000000%"},
        {std::numeric_limits<double>::infinity(), "∞%"},
        {std::nan(""), "NaN%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PageZoom::title(row.factor), row.text);
    }
}
