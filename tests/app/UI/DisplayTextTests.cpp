/*
 * Checks how display text is shortened: middleClamped keeps both ends around an ellipsis, while
 * clamped keeps the start. Limits count characters, not bytes, so the accented letters show
 * whether a cut falls inside one.
 */
#include "UI/DisplayText.hpp"

#include "Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vellquin;

namespace {

const std::string ellipsis = "\u2026";
// "é" as e and a combining accent: one character of three bytes.
const std::string accented = "e\xCC\x81";

} // namespace

TEST(DisplayText, CutInTheMiddleKeepsBothEndsAndTheLimit) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const std::string address = "https://example.com/" + std::string(400, 'x') + "/report.pdf";
    // The ellipsis counts towards the limit and the start gets the odd character: 11 characters at
    // limit 10 leave 9, split 5 and 4; the address at 30 leaves 29, split 15 and 14.
    const Row rows[] = {
        {"short, as it is", "https://example.com/a", 300, "https://example.com/a"},
        {"exactly the limit", "abcdefghij", 10, "abcdefghij"},
        {"one over", "abcdefghijk", 10, "abcde" + ellipsis + "hijk"},
        {"an address keeps its end", address, 30, "https://example" + ellipsis + "xxx/report.pdf"},
        {"a character is never split", accented + accented + "xxxxxx" + accented + accented, 5,
         accented + accented + ellipsis + accented + accented},
        {"direction controls go", "a\u202Eb", 300, "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string shown = DisplayText::middleClamped(row.text, row.limit);
        EXPECT_EQ(shown, row.shown);
        EXPECT_LE(Unicode::characterCount(shown), row.limit);
    }
}

TEST(DisplayText, AHugeTextIsCutFromItsEndsOnly) {
    std::string huge = "start-";
    huge += std::string(8 << 20, 'm');
    huge += "-end";
    const std::string shown = DisplayText::middleClamped(huge, 20);
    EXPECT_EQ(shown, "start-mmmm" + ellipsis + "mmmmm-end");
    // Here the ellipsis comes on top of the limit: 9 kept characters make 10 shown.
    EXPECT_EQ(DisplayText::clamped(huge, 9), "start-mmm" + ellipsis);
}
