/*
 * Splits, maps, compares and searches UTF-8 text with ICU. Splitting and case mapping convert to
 * UTF-16 with toUTF16() and back with toUTF8(), so malformed bytes come out as U+FFFD. The
 * localized comparisons and LocalizedSearch share the per-thread collators that collator() opens,
 * while the canonical comparisons use normalization and folding and do not depend on the locale.
 * When an ICU call fails, case mapping and comparison fall back to a plainer answer, but splitting
 * into characters throws.
 */
#include "Support/Unicode.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>

namespace vellquin {

namespace {

// Converts in two passes: the first has no buffer and only measures, the second fills a string of
// exactly that length. Malformed bytes become U+FFFD. Lengths go to ICU as int32_t, so a text must
// stay below 2^31 bytes.
std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    // Measuring reports a buffer overflow by design, and ICU functions do nothing when handed a
    // failed status, so it must be cleared before the second pass.
    status = U_ZERO_ERROR;
    out.resize(static_cast<std::size_t>(length));
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), length, nullptr, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    // An exactly filled buffer leaves no room for a terminator, which ICU reports as a warning;
    // U_FAILURE does not count that.
    if (U_FAILURE(status)) return {};
    return out;
}

// The reverse of toUTF16(), with the same two passes; an unpaired surrogate becomes U+FFFD.
std::string toUTF8(std::u16string_view text) {
    std::string out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    status = U_ZERO_ERROR;
    out.resize(static_cast<std::size_t>(length));
    u_strToUTF8WithSub(out.data(), length, nullptr, reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

// Runs an ICU case mapping over the text. Mapping can lengthen it, so the buffer has 16 spare
// units and an overflow retries once with the length ICU reported: twenty "ß" upper-cased need 40
// units but get 36 at first. If ICU fails, the text comes back unchanged.
template <class Mapping>
std::string mapCase(std::string_view text, Mapping mapping) {
    std::u16string source = toUTF16(text);
    std::u16string out(source.size() + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = mapping(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                 reinterpret_cast<const UChar*>(source.data()),
                                 static_cast<int32_t>(source.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(text);
        out.resize(static_cast<std::size_t>(length));
        return toUTF8(out);
    }
    return std::string(text);
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// The values index the array in collator(), so a new kind needs a new slot there. exact keeps the
// collator's own strength, ignoringCase drops case differences but keeps accents, and standard
// also reads digit runs as numbers, putting "file2" before "file10".
enum class Collation { exact, ignoringCase, standard };

// One collator per thread and kind, opened on the default locale (from the
// environment) the first time that thread compares.
UCollator* collator(Collation kind) {
    // Each thread owns its collators, so no lock is needed, but a returned pointer is valid only
    // while that thread lives.
    thread_local CollatorPtr collators[3];
    auto& slot = collators[static_cast<int>(kind)];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale maps to en_US_POSIX, which orders by code point;
        // people expect the root collation there.
        std::string_view locale = uloc_getDefault();
        if (locale.starts_with("en_US_POSIX")) locale = "";
        UCollator* c = ucol_open(std::string(locale).c_str(), &status);
        // If the default locale's collator cannot be opened, the root collation takes its place.
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            c = ucol_open("", &status);
        }
        // Secondary strength compares letters and accents and ignores the third level, where case
        // differs: "a" equals "A" but not "á".
        if (kind != Collation::exact) ucol_setStrength(c, UCOL_SECONDARY);
        if (kind == Collation::standard) ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        slot.reset(c);
    }
    return slot.get();
}

// Brings text to canonical decomposition (NFD), so "é" as U+00E9 becomes "e" and U+0301 and
// matches text typed that way. Failure returns the text as it was.
std::u16string decomposed(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status) || text.empty()) return text;
    auto source = reinterpret_cast<const UChar*>(text.data());
    auto sourceLength = static_cast<int32_t>(text.size());
    int32_t length = unorm2_normalize(nfd, source, sourceLength, nullptr, 0, &status);
    // An overflow is the expected answer of the measuring call; other failures give up.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfd, source, sourceLength, reinterpret_cast<UChar*>(out.data()), length, &status);
    return U_FAILURE(status) ? text : out;
}

// Case folding that stays in UTF-16 so canonicallyEqualIgnoringCase() can decompose before and
// after it. It retries once for growth, as mapCase() does.
std::u16string folded(const std::u16string& text) {
    std::u16string out(text.size() + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                       reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                       U_FOLD_CASE_DEFAULT, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status)) return text;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return text;
}

// Reduces the collator's answer to -1, 0 or 1. Zero means equal at that kind's strength, not
// identical bytes. If ICU fails, the bytes decide the order.
int compareWith(Collation kind, std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(collator(kind), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                          static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

} // namespace

namespace Unicode {

// Splits into user-perceived characters, so "e" followed by U+0301 is one element. The iterator
// reads units in place, and each pair of neighbouring boundaries encloses one character.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::u16string units = toUTF16(text);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units.data()),
                                   static_cast<int32_t>(units.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU break iterator unavailable");
    int32_t start = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it)) {
        out.push_back(toUTF8(std::u16string_view(units).substr(static_cast<std::size_t>(start),
                                                               static_cast<std::size_t>(end - start))));
    }
    ubrk_close(it);
    return out;
}

// Builds a string for each character just to count them, so the cost grows with the whole text.
std::size_t characterCount(std::string_view text) {
    return characters(text).size();
}

namespace {

// The text's characters, by a break iterator over its UTF-16 units.
class CharacterBreaks {
public:
    explicit CharacterBreaks(std::string_view text) : units_(toUTF16(text)) {
        UErrorCode status = U_ZERO_ERROR;
        it_ = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units_.data()),
                        static_cast<int32_t>(units_.size()), &status);
        if (U_FAILURE(status)) throw std::runtime_error("ICU break iterator unavailable");
    }
    // The iterator points into units_ and is closed by the destructor; a copy would share it and
    // close it twice.
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;
    ~CharacterBreaks() { ubrk_close(it_); }
    // The first n characters, or the last n, without walking the rest.
    std::string first(std::size_t n) {
        int32_t end = ubrk_first(it_);
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t next = ubrk_next(it_);
            // With fewer than n characters the end stays at the last boundary, so the whole text
            // is returned.
            if (next == UBRK_DONE) break;
            end = next;
        }
        return toUTF8(std::u16string_view(units_).substr(0, static_cast<std::size_t>(end)));
    }
    std::string last(std::size_t n) {
        // Starts at the end of the text and steps back one boundary per character; reaching the
        // beginning early gives the whole text.
        int32_t start = ubrk_last(it_);
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t previous = ubrk_previous(it_);
            if (previous == UBRK_DONE) break;
            start = previous;
        }
        return toUTF8(std::u16string_view(units_).substr(static_cast<std::size_t>(start)));
    }

private:
    std::u16string units_;
    UBreakIterator* it_ = nullptr;
};

} // namespace

// The result has been through UTF-16, so for malformed input its byte length need not match the
// bytes it stands for. capitalizedFirst() relies on valid input for this reason.
std::string prefix(std::string_view text, std::size_t n) {
    if (text.empty() || n == 0) return {};
    return CharacterBreaks(text).first(n);
}

std::string suffix(std::string_view text, std::size_t n) {
    if (text.empty() || n == 0) return {};
    return CharacterBreaks(text).last(n);
}

std::string foldCase(std::string_view text) {
    return mapCase(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strFoldCase(dest, cap, src, len, U_FOLD_CASE_DEFAULT, status);
    });
}

// Folding makes "ß" equal "ss", but nothing is normalized: composed and decomposed "é" differ
// here. canonicallyEqualIgnoringCase() treats them as equal.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return foldCase(a) == foldCase(b);
}

// Identical bytes are settled without any conversion; otherwise both sides are compared in
// decomposed form.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return decomposed(toUTF16(a)) == decomposed(toUTF16(b));
}

bool canonicallyEqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Folding can undo a decomposition, so decompose on both sides of it.
    auto key = [](std::string_view text) { return decomposed(folded(decomposed(toUTF16(text)))); };
    return key(a) == key(b);
}

// The empty locale means root rules, so the result does not change with the user's language, such
// as Turkish with its dotted and dotless i.
std::string lowercased(std::string_view text) {
    return mapCase(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strToLower(dest, cap, src, len, "", status);
    });
}

std::string uppercased(std::string_view text) {
    return mapCase(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strToUpper(dest, cap, src, len, "", status);
    });
}

int localizedCompare(std::string_view a, std::string_view b) {
    return compareWith(Collation::exact, a, b);
}

int localizedCompareIgnoringCase(std::string_view a, std::string_view b) {
    return compareWith(Collation::ignoringCase, a, b);
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
    return compareWith(Collation::standard, a, b);
}

// Opens a search for this single look; testing many texts against one needle is cheaper with a
// kept LocalizedSearch.
bool localizedContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return LocalizedSearch(needle).foundIn(haystack);
}

LocalizedSearch::LocalizedSearch(std::string_view needle) : needle_(needle), pattern_(toUTF16(needle)) {
    // No search is opened for an empty needle; foundIn() answers false for it before looking at
    // search_.
    if (pattern_.empty()) return;
    // A search needs some text to start with; each look sets its own.
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps pointers to the pattern and the collator instead of copying them. pattern_ must
    // therefore stay unchanged, and the object must not outlive the thread that built it, which
    // owns the collator.
    search_ = usearch_openFromCollator(reinterpret_cast<const UChar*>(pattern_.data()),
                                       static_cast<int32_t>(pattern_.size()),
                                       reinterpret_cast<const UChar*>(pattern_.data()),
                                       static_cast<int32_t>(pattern_.size()), collator(Collation::ignoringCase),
                                       nullptr, &status);
    // A null search_ sends foundIn() to its plain comparison of folded text.
    if (U_FAILURE(status)) search_ = nullptr;
}

LocalizedSearch::~LocalizedSearch() {
    if (search_) usearch_close(search_);
}

// Looks for the needle under the case-ignoring collator, or as a substring of the folded text when
// ICU cannot search. It rewrites text_ and moves the search's position, so one object must not be
// used by two threads at once.
bool LocalizedSearch::foundIn(std::string_view haystack) {
    if (needle_.empty() || haystack.empty()) return false;
    if (!search_) return foldCase(haystack).find(foldCase(needle_)) != std::string::npos;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, haystack.data(), static_cast<int32_t>(haystack.size()), 0xFFFD,
                         nullptr, &status);
    status = U_ZERO_ERROR;
    // Resizing may move the buffer the search still points to from the previous look, so
    // usearch_setText() must follow before any searching.
    text_.resize(static_cast<std::size_t>(length));
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(text_.data()), length, nullptr, haystack.data(),
                         static_cast<int32_t>(haystack.size()), 0xFFFD, nullptr, &status);
    if (!U_FAILURE(status) && !text_.empty()) {
        usearch_setText(search_, reinterpret_cast<const UChar*>(text_.data()), static_cast<int32_t>(text_.size()),
                        &status);
    }
    if (U_FAILURE(status) || text_.empty()) return foldCase(haystack).find(foldCase(needle_)) != std::string::npos;
    int32_t found = usearch_first(search_, &status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

bool isAlphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Covers more than decimal digits: "½" and Roman numeral characters have a numeric type too.
bool isNumeric(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Tests the general category for letters, marks and numbers, so a combining accent such as U+0301
// counts although isAlphabetic() refuses it.
bool isAlphanumeric(char32_t c) {
    constexpr uint32_t mask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}

bool isUppercaseCharacter(std::string_view character) {
    if (character.empty()) return false;
    // The second test rejects characters without case: "1" equals its own upper-case form but also
    // its lower-case one.
    return uppercased(character) == character && lowercased(character) != character;
}

// The first code point decides for the whole character, so marks attached to a digit stay with it:
// "a1½" gives "1½".
std::string numbersOnly(std::string_view text) {
    std::string out;
    for (const std::string& c : characters(text))
        if (isNumeric(firstCodePoint(c))) out += c;
    return out;
}

std::string capitalizedFirst(std::string_view text) {
    if (text.empty()) return {};
    // The cut below uses the first character's byte length as an offset into text. One malformed
    // byte would come back as the three bytes of U+FFFD and shift that cut, so the text is mended
    // first; the mended text is valid, so this recurses once.
    if (!UTF8::isValid(text)) return capitalizedFirst(UTF8::makeValid(text));
    std::string first = prefix(text, 1);
    // The rest starts after the original character's bytes, not the upper-cased ones, as the
    // lengths can differ: "ßa" gives "SSa".
    return uppercased(first) + std::string(text.substr(first.size()));
}

} // namespace Unicode
} // namespace vellquin
