/*
 * Escapes text one code point at a time and unescapes it byte by byte. Encoding takes any bytes,
 * while decoding refuses the whole text for one bad escape.
 */
#include "Support/PercentEncoding.hpp"

#include "Support/Unicode.hpp"

#include <glib.h>
#include <unicode/utf8.h>

namespace vellquin::PercentEncoding {

std::string encode(std::string_view text, std::string_view alsoAllowed) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        // Moves i past one code point and makes c negative for ill-formed bytes, so those take the
        // escaping branch below.
        U8_NEXT(bytes, i, length, c);
        // The extras are compared only below 0x80: cast to char, U+202F would lose its high bits
        // and pass for "/".
        bool keep = c >= 0 && (c < 0x80 ? (Unicode::isAlphanumeric(static_cast<char32_t>(c)) ||
                                           alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos)
                                        : Unicode::isAlphanumeric(static_cast<char32_t>(c)));
        if (keep) {
            out.append(text.data() + start, static_cast<std::size_t>(i - start));
        } else {
            // Each byte is escaped on its own: the euro sign, E2 82 AC, becomes "%E2%82%AC".
            for (int32_t k = start; k < i; ++k) appendEscaped(out, bytes[k]);
        }
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" ends too early, "%41" just fits.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = g_ascii_xdigit_value(text[i + 1]);
        int low = g_ascii_xdigit_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked once at the end, since one character may span several escapes, as in "%C3%A9".
    if (!UTF8::isValid(out)) return std::nullopt;
    return out;
}

std::string decodeOrKeep(std::string_view text) {
    if (auto decoded = decode(text)) return *decoded;
    return std::string(text);
}

} // namespace vellquin::PercentEncoding
