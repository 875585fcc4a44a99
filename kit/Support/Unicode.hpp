#pragma once
// Text helpers on ICU. All texts are UTF-8 std::strings; "characters" are
// user-perceived characters (extended grapheme clusters), as the person
// counts them.

#include <string>
#include <string_view>
#include <vector>

struct UStringSearch;

namespace vellquin {

namespace UTF8 {
bool isValid(std::string_view bytes);
// Replaces every ill-formed sequence with U+FFFD. Paths are bytes on Linux;
// anything stored or sent as JSON text goes through this first.
std::string makeValid(std::string_view bytes);
} // namespace UTF8

namespace Unicode {

// Extended grapheme clusters.
std::vector<std::string> characters(std::string_view text);
std::size_t characterCount(std::string_view text);
// The first n characters, or the last n (all of them when there are fewer).
std::string prefix(std::string_view text, std::size_t n);
std::string suffix(std::string_view text, std::size_t n);

// Locale-free full case folding, for comparisons that ignore case.
std::string foldCase(std::string_view text);
bool equalIgnoringCase(std::string_view a, std::string_view b);
// Locale-free full case mappings.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Canonical equivalence: texts equal once decomposed (NFD), so "é" as one
// code point equals "e" followed by a combining accent.
bool canonicallyEqual(std::string_view a, std::string_view b);
// The same, letter case ignored (full case folding, no locale).
bool canonicallyEqualIgnoringCase(std::string_view a, std::string_view b);

// Comparisons in the current locale's collation; negative, zero or positive.
// compare: case and accents count. compareIgnoringCase: case ignored,
// accents kept. compareStandard: as a file manager sorts names (case
// ignored, digits compared as numbers).
int localizedCompare(std::string_view a, std::string_view b);
int localizedCompareIgnoringCase(std::string_view a, std::string_view b);
int localizedStandardCompare(std::string_view a, std::string_view b);
// Whether needle occurs in haystack in the current locale, case ignored,
// accents kept. An empty needle is never found.
bool localizedContainsIgnoringCase(std::string_view haystack, std::string_view needle);

// localizedContainsIgnoringCase for one needle in many texts: the search
// and its buffers are made once. Used on the thread that made it.
class LocalizedSearch {
public:
    explicit LocalizedSearch(std::string_view needle);
    ~LocalizedSearch();
    LocalizedSearch(const LocalizedSearch&) = delete;
    LocalizedSearch& operator=(const LocalizedSearch&) = delete;

    bool foundIn(std::string_view haystack);

private:
    std::string needle_;
    std::u16string pattern_;
    std::u16string text_;
    ::UStringSearch* search_ = nullptr;
};

// The trimming classes:
//   whitespace: category Zs and the tab;
//   whitespaceAndNewlines: those and U+000A to U+000D, U+0085, U+2028, U+2029.
bool isWhitespace(char32_t c);
bool isWhitespaceOrNewline(char32_t c);
std::string trimWhitespace(std::string_view text);
std::string trimWhitespaceAndNewlines(std::string_view text);

// Character classes of one code point, as links and addresses test them:
// alphabetic (the Alphabetic property), numeric (any numeric type) and
// alphanumeric (general categories L, M and N, the set that stays unescaped
// in links).
bool isAlphabetic(char32_t c);
bool isNumeric(char32_t c);
bool isAlphanumeric(char32_t c);
// A character (grapheme cluster) is upper-case when it maps to itself under
// upper-casing and to something else under lower-casing.
bool isUppercaseCharacter(std::string_view character);
// The first code point of a text, U+FFFD for an ill-formed start, 0 when empty.
char32_t firstCodePoint(std::string_view text);

// The characters of a text that are numbers (their first code point is
// numeric: digits of any script, fractions, ...), in order.
std::string numbersOnly(std::string_view text);

// The first character upper-cased (possibly longer: "ß" gives "SS"), the
// rest unchanged.
std::string capitalizedFirst(std::string_view text);

// Code points of a valid UTF-8 text, and back.
std::u32string codePoints(std::string_view text);
std::string fromCodePoints(std::u32string_view points);

} // namespace Unicode
} // namespace vellquin
