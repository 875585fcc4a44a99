/*
 * Checks how text is counted, cut, compared, trimmed and repaired when it holds more than ASCII.
 * Counts and cuts go by grapheme cluster, comparisons by case folding, canonical equivalence or
 * the rules of a locale, and the UTF8 tests go down to single bytes. Many texts are written as
 * byte escapes, so that a composed and a decomposed form of the same character cannot be mixed up
 * in the source. Cases of one shape share a table and run under SCOPED_TRACE, so a failure says
 * which row it came from. No test sets anything up for another.
 */
#include "Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <clocale>

using namespace vellquin;

TEST(Unicode, CharactersAreGraphemeClusters) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t count;
    };
    // Bytes and code points both exceed the count here: the flag is two regional indicators in 8
    // bytes, and the family is three emoji with two U+200D between them in 18 bytes, yet each is
    // one character.
    const Row rows[] = {
        {"ascii", "abc", 3},
        {"combining accent", "e\xCC\x81", 1},
        {"flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},
        {"family emoji with joiners", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},
        {"empty", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Unicode::characterCount(row.text), row.count);
    }
    // One character is three bytes here, since the accent has to stay with its letter. A count
    // beyond the end gives the whole text and does not fail.
    EXPECT_EQ(Unicode::prefix("e\xCC\x81x", 1), "e\xCC\x81");
    EXPECT_EQ(Unicode::prefix("ab", 5), "ab");
    EXPECT_EQ(Unicode::suffix("xe\xCC\x81", 1), "e\xCC\x81");
    EXPECT_EQ(Unicode::suffix("ab", 5), "ab");
    EXPECT_EQ(Unicode::suffix("ab", 0), "");
}

TEST(Unicode, CaseFoldingIsFullAndLocaleFree) {
    // The literal is broken after \x9F because a hex escape takes in every hex digit that follows,
    // and the e would become part of it. Full folding turns one ß into two letters, so texts of
    // different length can be equal.
    EXPECT_TRUE(Unicode::equalIgnoringCase("Stra\xC3\x9F" "e", "STRASSE"));
    EXPECT_TRUE(Unicode::equalIgnoringCase("Work", "wORK"));
    EXPECT_FALSE(Unicode::equalIgnoringCase("M\xC3\xA4il", "Mail"));
    // U+0130 becomes i with a combining dot above. Turkish rules would give a plain i, so this
    // result shows that no locale has a say.
    EXPECT_EQ(Unicode::lowercased("\xC4\xB0"), "i\xCC\x87");
    EXPECT_EQ(Unicode::uppercased("stra\xC3\x9F" "e"), "STRASSE");
}

TEST(Unicode, LocalizedComparisons) {
    // Byte order would say the opposite, as B is 0x42 and a is 0x61.
    EXPECT_LT(Unicode::localizedCompare("apple", "Banana"), 0);
    EXPECT_EQ(Unicode::localizedCompareIgnoringCase("Mail", "mail"), 0);
    EXPECT_NE(Unicode::localizedCompareIgnoringCase("Mail", "M\xC3\xA4il"), 0);
    // Runs of digits compare as numbers, so 2 comes before 10 although the character 2 comes after
    // 1.
    EXPECT_LT(Unicode::localizedStandardCompare("Bar 2", "bar 10"), 0);
    EXPECT_TRUE(Unicode::localizedContainsIgnoringCase("Gmail", "MAIL"));
    EXPECT_FALSE(Unicode::localizedContainsIgnoringCase("M\xC3\xA4il", "mail"));
    // An empty search text counts as not contained, unlike std::string::find, which finds it at
    // position 0.
    EXPECT_FALSE(Unicode::localizedContainsIgnoringCase("Mail", ""));
}

TEST(Unicode, TrimmingClasses) {
    struct Row {
        const char* name;
        std::string text;
        std::string whitespace;
        std::string whitespaceAndNewlines;
    };
    // Blanks inside the text stay; trimming works on the two ends. U+2028 is a line separator and
    // not a space separator, so it goes with the newlines, and the first trim stops at it.
    const Row rows[] = {
        {"spaces and tabs", " \ta b\t ", "a b", "a b"},
        {"line breaks stay for whitespace", "\n a \n", "\n a \n", "a"},
        {"no-break and ideographic spaces", "\xC2\xA0x\xE3\x80\x80", "x", "x"},
        {"line separator", "\xE2\x80\xA8y", "\xE2\x80\xA8y", "y"},
        {"only blanks", " \t ", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Unicode::trimWhitespace(row.text), row.whitespace);
        EXPECT_EQ(Unicode::trimWhitespaceAndNewlines(row.text), row.whitespaceAndNewlines);
    }
}

// Whitespace is a table of its own so that vellquin-mcp needs no ICU; it must
// say what ICU's data says, code point by code point.
TEST(Unicode, WhitespaceIsTabAndTheSpaceSeparators) {
    // The loop takes in the surrogates and unassigned code points as well. Tab is named apart
    // because ICU classes it as a control character. ASSERT ends the test at the first mismatch,
    // where EXPECT could report over a million.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool separator = u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
        ASSERT_EQ(Unicode::isWhitespace(c), c == U'\t' || separator) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(UTF8, ValidityAndRepair) {
    EXPECT_TRUE(UTF8::isValid("plain \xC3\xA9"));
    EXPECT_FALSE(UTF8::isValid("\xC3"));
    EXPECT_FALSE(UTF8::isValid("\xED\xA0\x80")); // a lone surrogate
    // 0xC3 calls for a continuation byte and b is none, so the lead byte alone becomes one U+FFFD
    // and the b is kept.
    EXPECT_EQ(UTF8::makeValid("a\xC3" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(UTF8::makeValid("ok"), "ok");
}

// Long texts are checked a word at a time while they are ASCII; a fault
// anywhere, also right after such a run or cut off at the end, still counts.
TEST(UTF8, ValidityPastLongASCIIRuns) {
    // 21 is no multiple of 4 or 8, so the run ends partway through a machine word and what follows
    // it starts at an odd place. The row with eight letters puts its fault right behind a full
    // 8-byte word.
    const std::string run(21, 'a');
    struct Row {
        std::string text;
        bool valid;
    };
    const Row rows[] = {
        {run, true},
        {run + "\xC3\xA9" + run + "\xE2\x80\xBA" + run, true},
        {run + "\xF0\x9F\x98\x80", true},
        {run + "\xC3", false},
        {run + "\xE2\x80", false},
        {run + "\xFF" + run, false},
        {run + "\xC3\xA9" + run + "\xED\xA0\x80" + run, false},
        {run + "\xC0\xAF", false}, // an overlong slash
        {std::string(8, 'b') + "\x80", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.size());
        EXPECT_EQ(UTF8::isValid(row.text), row.valid);
    }
}

TEST(Unicode, CapitalizedFirst) {
    struct Row {
        std::string text;
        std::string capitalized;
    };
    // The first character gets its upper case, not its title case, which would turn ß into Ss. The
    // rest is left as written, so "phone number" keeps its small n.
    const Row rows[] = {
        {"\xC3\xA9lan", "\xC3\x89lan"}, // élan
        {"\xC3\x9Fx", "SSx"},           // ßx: the upper-case form is longer
        {"e\xCC\x81t\xC3\xA9", "E\xCC\x81t\xC3\xA9"}, // a decomposed first character
        {"phone number", "Phone number"},
        {"Already", "Already"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Unicode::capitalizedFirst(row.text), row.capitalized);
    }
}

TEST(Unicode, CanonicalEquivalence) {
    struct Row {
        const char* name;
        const char* a;
        const char* b;
        bool equal;
        bool equalIgnoringCase;
    };
    // é as U+00E9 and as e with U+0301 differ in bytes but are the same text. The comparison that
    // ignores case has to fold and normalize together: neither step alone makes "Café" in one form
    // equal to "CAFÉ" in the other.
    const Row rows[] = {
        {"precomposed and combining accent", "Caf\u00E9", "Cafe\u0301", true, true},
        {"case differs", "Caf\u00E9", "CAFE\u0301", false, true},
        {"sharp s folds to ss", "Stra\u00DFe", "STRASSE", false, true},
        {"different letters", "Work", "Word", false, false},
        {"empty texts", "", "", true, true},
        {"empty and blank", "", " ", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Unicode::canonicallyEqual(row.a, row.b), row.equal);
        EXPECT_EQ(Unicode::canonicallyEqualIgnoringCase(row.a, row.b), row.equalIgnoringCase);
    }
}
