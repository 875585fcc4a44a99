// Names from outside shown without bidirectional controls.
#include "Support/PlainText.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

// The rows take the nine code points U+202A to U+202E and U+2066 to U+2069 one at a time. U+2029,
// U+202F, U+2065 and U+206A sit just outside those two ranges, so a bound that is off by one fails
// a row. U+200F is a mark, not an embedding, override or isolate, and has to stay.
TEST(PlainText, LeavesOutEachBidirectionalControlAndNothingElse) {
    struct Row {
        const char* name;
        std::string text;
        std::string display;
    };
    const Row rows[] = {
        {"left-to-right embedding", "a\u202Ab", "ab"},
        {"right-to-left embedding", "a\u202Bb", "ab"},
        {"pop directional formatting", "a\u202Cb", "ab"},
        {"left-to-right override", "a\u202Db", "ab"},
        {"right-to-left override", "invoice\u202Efdp.exe", "invoicefdp.exe"},
        {"left-to-right isolate", "a\u2066b", "ab"},
        {"right-to-left isolate", "a\u2067b", "ab"},
        {"first strong isolate", "a\u2068b", "ab"},
        {"pop directional isolate", "a\u2069b", "ab"},
        {"plain text", "Mail & News <Work>", "Mail & News <Work>"},
        {"other scripts and marks stay", "שלום \u200F café 日本 🙂", "שלום \u200F café 日本 🙂"},
        {"the neighbours of the ranges stay", "\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"},
        {"a name of controls only", "\u202E\u2066\u202A\u2069\u202C", ""},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlainText::forDisplay(row.text), row.display);
    }
}

TEST(PlainText, MarkupEscapesTheFiveCharactersAfterLeavingOutControls) {
    // The override at the end has to be gone, and an ampersand that an escape brings in must not
    // be escaped a second time.
    EXPECT_EQ(PlainText::forMarkup("<b>Tom & \"Jo's\"</b>\u202E"), "&lt;b&gt;Tom &amp; &quot;Jo&apos;s&quot;&lt;/b&gt;");
    EXPECT_EQ(PlainText::forMarkup("Notes"), "Notes");
}
