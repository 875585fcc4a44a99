// Percent-encoding of link values and the decoded parts of links.
#include "Support/PercentEncoding.hpp"
#include "Support/URLComponents.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

// One row for both encoders. The allowed text lists single characters that are kept besides those
// the encoder keeps by itself.
struct EncodingRow {
    const char* name;
    std::string text;
    std::string allowed;
    std::string encoded;
};

} // namespace

TEST(PercentEncoding, EncodeKeepsLettersMarksNumbersAndTheAllowed) {
    // Whole characters are judged, not bytes: C3 A9 is a letter and stays, while the emoji is none
    // and becomes four escapes. Bytes that form no character are escaped one at a time, so nothing
    // of the input is lost. The NUL row gives its length, since a plain literal would end at the
    // NUL.
    const EncodingRow rows[] = {
        {"letters and digits", "abcXYZ019", "", "abcXYZ019"},
        {"accented and non-Latin letters stay", "\xC3\xA9t\xC3\xA9 \xD0\xB4\xD0\xB0", "",
         "\xC3\xA9t\xC3\xA9%20\xD0\xB4\xD0\xB0"},
        {"combining mark stays", "e\xCC\x81", "", "e\xCC\x81"},
        {"delimiters are encoded", "a?b&c#d=e{f}", "", "a%3Fb%26c%23d%3De%7Bf%7D"},
        {"allowed extras stay", "a-b._~/@:c", "-._~/@:", "a-b._~/@:c"},
        {"extras without the allowance", "a/b", "", "a%2Fb"},
        {"emoji is encoded byte by byte", "\xF0\x9F\x98\x80", "", "%F0%9F%98%80"},
        {"ill-formed bytes are encoded, never dropped", "a\xFF\xC3", "", "a%FF%C3"},
        {"NUL is encoded", std::string("a\0b", 3), "", "a%00b"},
        {"percent and plus", "50%+", "", "50%25%2B"},
    };
    for (const EncodingRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PercentEncoding::encode(row.text, row.allowed), row.encoded);
    }
}

// For readers that take ASCII only: every other byte is encoded, a letter
// of another script too.
TEST(PercentEncoding, EncodeASCIIKeepsOnlyASCIILettersDigitsAndTheAllowed) {
    // The accented letter that encode() keeps becomes %C3%A9 here. NUL is escaped even when the
    // allowed text contains it, so the output never holds a NUL byte.
    const EncodingRow rows[] = {
        {"letters and digits", "abcXYZ019", "", "abcXYZ019"},
        {"an accented letter is encoded", "Caf\xC3\xA9", "", "Caf%C3%A9"},
        {"delimiters are encoded", "a?b&c#d=e", "", "a%3Fb%26c%23d%3De"},
        {"allowed extras stay", "/run/user/1000/bus", "-_/.\\*", "/run/user/1000/bus"},
        {"a space, percent and plus", "a b%+", "-", "a%20b%25%2B"},
        {"NUL is encoded though allowed elsewhere", std::string("a\0b", 3), std::string("\0", 1), "a%00b"},
        {"ill-formed bytes", "\xFF", "", "%FF"},
    };
    for (const EncodingRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PercentEncoding::encodeASCII(row.text, row.allowed), row.encoded);
    }
}

TEST(PercentEncoding, Decode) {
    struct Row {
        const char* text;
        std::optional<std::string> decoded;
    };
    // Hex digits count in either case, and a plus stays a plus instead of turning into a space. An
    // incomplete or non-hex escape fails the whole text, and so does %FF, whose byte is not valid
    // UTF-8. Empty text decodes to empty text, which is not a failure.
    const Row rows[] = {
        {"a%20b", "a b"},       {"a+b", "a+b"},        {"%C3%A9", "\xC3\xA9"},
        {"%c3%a9", "\xC3\xA9"}, {"%", std::nullopt},   {"%2", std::nullopt},
        {"%zz", std::nullopt},  {"%FF", std::nullopt}, {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PercentEncoding::decode(row.text), row.decoded);
    }
    // Where decode() gives nullopt, decodeOrKeep() hands back the text unchanged.
    EXPECT_EQ(PercentEncoding::decodeOrKeep("100%"), "100%");
}

TEST(URLComponents, PathSegmentsAndQueryItems) {
    URL url = *URL::parse("https://h.example//a/b%20c/%2F/?x=1&y&=z&x=2&q=a%2Bb+c&bad=%FF");
    // The path is split before its parts are decoded, so %2F becomes a segment holding a slash
    // instead of a further split. The empty parts made by the double and the trailing slash are
    // dropped.
    EXPECT_EQ(URLComponents::pathSegments(url), (std::vector<std::string>{"a", "b c", "/"}));
    // Order and repeated names are kept. A name without an equals sign has no value, which differs
    // from an empty one, and a value that does not decode stays as written.
    const std::vector<URLQueryItem> items{
        {"x", "1"}, {"y", std::nullopt}, {"", "z"}, {"x", "2"}, {"q", "a+b+c"}, {"bad", "%FF"},
    };
    EXPECT_EQ(URLComponents::queryItems(url), items);
    EXPECT_EQ(URLComponents::firstValue(url, "x"), "1");
    // A key present without a value gives the same answer as the absent X, so firstValue() cannot
    // tell them apart; queryItems() can. The X also shows that names are matched by case.
    EXPECT_EQ(URLComponents::firstValue(url, "y"), std::nullopt);
    EXPECT_EQ(URLComponents::firstValue(url, "X"), std::nullopt);

    URL bare = *URL::parse("https://h.example");
    EXPECT_TRUE(URLComponents::pathSegments(bare).empty());
    EXPECT_TRUE(URLComponents::queryItems(bare).empty());
    // A question mark with nothing after it gives no items, not one item with an empty name.
    EXPECT_TRUE(URLComponents::queryItems(*URL::parse("https://h.example/?")).empty());
}
