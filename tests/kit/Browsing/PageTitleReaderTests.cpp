// Reading a page's title from the first bytes of its body: the byte limit,
// UTF-8 or else ISO Latin 1, and a character cut off at the end.
#include "Browsing/PageTitleReader.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

std::string titledPage(const std::string& title) { return "<html><head><title>" + title + "</title></head></html>"; }

} // namespace

TEST(PageTitleReader, DecodesUTF8ElseLatin1AndNeverSpoilsATextCutMidCharacter) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Row rows[] = {
        {"plain ASCII", "Hello", "Hello"},
        {"valid UTF-8 stays as it is", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8D\xB0", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8D\xB0"},
        {"Latin 1 bytes become their characters", "Caf\xE9 cr\xE8me", "Caf\xC3\xA9 cr\xC3\xA8me"},
        {"a two-byte character cut after its first byte is dropped", "Caf\xC3", "Caf"},
        {"a three-byte character cut after two bytes is dropped", "Dash \xE2\x80", "Dash "},
        {"a four-byte character cut after three bytes is dropped", "Cake \xF0\x9F\x8D", "Cake "},
        {"a bad byte before the end still means Latin 1", "Caf\xE9 \xC3", "Caf\xC3\xA9 \xC3\x83"},
        {"a stray continuation byte at the end is Latin 1", "Caf\x80", "Caf\xC2\x80"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageTitleReader::decode(row.bytes), row.expected);
    }
}

TEST(PageTitleReader, ReadsTheTitleOnlyFromTheFirstBytesAndCutsItAtSixtyCharacters) {
    const std::string sixty(60, 'x');
    const std::string padding(PageTitleReader::bodyLimit, ' ');
    // A title of 59 ASCII letters and "é" ends exactly at the limit when the
    // page before it is long enough; cut between the two bytes of "é" it
    // still reads as UTF-8.
    const std::string head = "<title>";
    const std::string title59(59, 'a');
    std::string cutInsideE = std::string(PageTitleReader::bodyLimit - head.size() - 59 - 1, ' ') + head + title59 +
                             "\xC3\xA9</title>";
    struct Row {
        const char* name;
        std::string body;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"a plain title", titledPage("Example Domain"), "Example Domain"},
        {"entities are replaced", titledPage("Tom &amp; Jerry &lt;3"), "Tom & Jerry <3"},
        {"exactly sixty characters come back whole", titledPage(sixty), sixty},
        {"sixty-one are cut to sixty and given an ellipsis", titledPage(sixty + "y"), sixty + "\xE2\x80\xA6"},
        {"a title in a Latin 1 page", titledPage("Caf\xE9"), "Caf\xC3\xA9"},
        {"a title after the first 200000 bytes is not found", padding + titledPage("Late"), std::nullopt},
        {"a title whose end is cut off by the limit is not found", cutInsideE, std::nullopt},
        {"no title", "<html><body>Hi</body></html>", std::nullopt},
        {"an empty title", titledPage("  "), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageTitleReader::title(row.body), row.expected);
    }
}

TEST(PageTitleReader, ACharacterCutByTheLimitLeavesTheRestOfThePageInUTF8) {
    // Everything in the first 200000 bytes is UTF-8, the last character cut in
    // two by the limit: the title before it keeps its accents.
    std::string body = titledPage("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e");
    body += std::string(PageTitleReader::bodyLimit - body.size() - 1, ' ');
    body += "\xE2\x80\x94 and more";
    ASSERT_GT(body.size(), PageTitleReader::bodyLimit);
    EXPECT_EQ(PageTitleReader::title(body), "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e");
}
