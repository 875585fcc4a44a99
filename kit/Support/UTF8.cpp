// The parts of the Unicode helpers that need no ICU data or code: UTF-8
// checking and mending, code points, and whitespace. ICU's macros only, so
// vellquin-mcp can use them without loading ICU.
#include "Support/Unicode.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vellquin {

namespace {

void appendUTF8(std::string& out, char32_t c) {
    char buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
    if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

} // namespace

namespace UTF8 {

bool isValid(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Long texts are mostly ASCII: eight bytes at a time while they are.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i == size) break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        // One character of up to four bytes.
        int32_t offset = 0;
        const auto length = static_cast<int32_t>(std::min<std::size_t>(size - i, 4));
        UChar32 c;
        U8_NEXT(s + i, offset, length, c);
        if (c < 0) return false;
        i += static_cast<std::size_t>(offset);
    }
    return true;
}

std::string makeValid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    int32_t i = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t length = static_cast<int32_t>(bytes.size());
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

} // namespace UTF8

namespace Unicode {

// The space separators (general category Zs) of Unicode 15, which ICU 72
// knows: the table is checked against ICU's own answer in the tests.
bool isWhitespace(char32_t c) {
    switch (c) {
    case U'\t':
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

char32_t firstCodePoint(std::string_view text) {
    if (text.empty()) return 0;
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return static_cast<char32_t>(c < 0 ? 0xFFFD : c);
}

std::u32string codePoints(std::string_view text) {
    std::u32string out;
    int32_t i = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out += static_cast<char32_t>(c < 0 ? 0xFFFD : c);
    }
    return out;
}

std::string fromCodePoints(std::u32string_view points) {
    std::string out;
    for (char32_t c : points) appendUTF8(out, c);
    return out;
}

namespace {
template <class Predicate>
std::string trim(std::string_view text, Predicate inClass) {
    std::u32string points = codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && inClass(points[begin])) ++begin;
    while (end > begin && inClass(points[end - 1])) --end;
    if (begin == 0 && end == points.size() && UTF8::isValid(text)) return std::string(text);
    return fromCodePoints(std::u32string_view(points).substr(begin, end - begin));
}
} // namespace

std::string trimWhitespace(std::string_view text) {
    return trim(text, isWhitespace);
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return trim(text, isWhitespaceOrNewline);
}

} // namespace Unicode
} // namespace vellquin
