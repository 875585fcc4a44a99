// Base64, UUID and URL: the small values every form stores; and how values hash.
#include "Support/Base64.hpp"
#include "Support/Hashing.hpp"
#include "Support/URL.hpp"
#include "Support/UUID.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace vellquin;

TEST(Base64, RoundTripsEveryPaddingLength) {
    struct Row {
        Bytes bytes;
        const char* text;
    };
    // Three bytes make four characters, and one or two bytes left over are filled up with = signs.
    // For f, 0x66, the bits are 011001 and 10 with four zeros added, 25 and 32, hence "Zg==". The
    // last row needs the slash of the standard alphabet and ends in a zero byte that must survive
    // both ways.
    const Row rows[] = {
        {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{0xFF, 0xFE, 0xFD, 0x00}, "//79AA=="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Base64::encode(row.bytes), row.text);
        EXPECT_EQ(Base64::decode(row.text), row.bytes);
    }
}

TEST(Base64, RefusesMalformedText) {
    // The refusals cover missing padding, a single character that holds too few bits for a byte,
    // padding in the middle or in front, a trailing newline, and the hyphen of the URL-safe
    // alphabet.
    for (const char* text : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "=Zm9"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64::decode(text), std::nullopt);
    }
}

TEST(UUID, TextIsUpperCaseAndParsesInEitherCase) {
    auto lower = UUID::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    auto upper = UUID::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    // Equal values have to hash equal, or a hash table would miss an id that was first read in the
    // other case.
    EXPECT_EQ(std::hash<UUID>{}(*lower), std::hash<UUID>{}(*upper));
    EXPECT_EQ(lower->text(), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(lower->shortLowercase(), "6ba7b810");
}

TEST(UUID, RefusesOtherForms) {
    // The last text has the full 36 characters and four hyphens, but one hyphen is two places too
    // far on, so checking length and count alone would let it through.
    for (const char* text : {"abc", "", "6ba7b8109dad11d180b400c04fd430c8", "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
                             "6ba7b810-9dad-11d1-80b4-00c04fd430cg", "6ba7b810-9dad-11d1-80b400-c04fd430c8"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(UUID::parse(text), std::nullopt);
    }
}

TEST(UUID, RandomOnesAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        UUID u = UUID::random();
        // The high half of byte 6 holds the version. The top two bits of byte 8 hold the variant
        // and must be binary 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(u.bytes[6] >> 4, 4);
        EXPECT_EQ(u.bytes[8] >> 6, 2);
        seen.insert(u.text());
    }
    // The set drops duplicates, so 100 entries mean that no text came twice.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(URL, KeepsTextAndSchemeAsWritten) {
    // Nothing is normalized on the way in: scheme and host keep their capitals, and the path keeps
    // %20 and does not decode it.
    auto url = URL::parse("HTTPS://Example.COM:8080/a%20b?q=1#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->text(), "HTTPS://Example.COM:8080/a%20b?q=1#top");
    EXPECT_EQ(url->scheme(), "HTTPS");
    EXPECT_EQ(url->schemeLowercased(), "https");
    EXPECT_EQ(url->host(), "Example.COM");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/a%20b");
    EXPECT_EQ(url->query(), "q=1");
    EXPECT_EQ(url->fragment(), "top");
}

TEST(URL, ComponentsOfOtherForms) {
    struct Row {
        const char* text;
        std::optional<std::string> scheme;
        std::optional<std::string> host;
        std::string path;
    };
    const Row rows[] = {
        {"mailto:someone@example.com", "mailto", std::nullopt, "someone@example.com"},
        {"example.com/path", std::nullopt, std::nullopt, "example.com/path"},
        {"slack://channel?team=T1", "slack", "channel", ""},
        {"file:///home/a/b.txt", "file", "", "/home/a/b.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto url = URL::parse(row.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme(), row.scheme);
        EXPECT_EQ(url->host(), row.host);
        EXPECT_EQ(url->path(), row.path);
    }
}

TEST(URL, RefusesEmptyAndMalformedText) {
    EXPECT_EQ(URL::parse(""), std::nullopt);
    // A percent sign must be followed by two hex digits, which zz is not.
    EXPECT_EQ(URL::parse("http://exa%zzmple.com/"), std::nullopt);
}

TEST(URL, JSONFailureNamesTheText) {
    Json doc = "";
    try {
        URL::fromJSON(JSONReader(doc));
        // Without this, a call that throws nothing would skip the catch and the test would pass.
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.detail(), "not a URL: ");
    }
}

namespace {

// A value hashed by the fields it names.
struct TwoLists {
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::optional<int> count;
    // std::tie holds references to the members, so the tuple must not outlive the value it came
    // from.
    auto hashedFields() const { return std::tie(first, second, count); }
    friend bool operator==(const TwoLists&, const TwoLists&) = default;
};

} // namespace

// Equal values hash equal; values that only move an element from one list
// to the next, or leave out what another holds at its default, do not.
TEST(Hashing, AValueIsHashedByItsNamedFieldsWithEachListsLength) {
    const std::hash<TwoLists> hash;
    const TwoLists split{{"a"}, {"b"}, std::nullopt};
    EXPECT_EQ(hash(split), hash(TwoLists{{"a"}, {"b"}, std::nullopt}));
    // Both values hold a and then b, so without the list lengths in the hash the two would feed it
    // the same elements in the same order.
    EXPECT_NE(hash(split), hash(TwoLists{{"a", "b"}, {}, std::nullopt}));
    // An absent count and a count of 0 must not look alike to the hash.
    EXPECT_NE(hash(split), hash(TwoLists{{"a"}, {"b"}, 0}));
    EXPECT_NE(hash(TwoLists{{"x"}, {}, std::nullopt}), hash(TwoLists{{}, {"x"}, std::nullopt}));
}
