#pragma once
// Percent-encoding for values put into links, and decoding of link parts.
//
// Encoding works on the UTF-8 bytes of the text and cannot fail: a code
// point that is a Unicode letter, mark or number, or one of the extra ASCII
// characters the caller allows, is kept as it is; every other byte
// (ill-formed UTF-8 included) becomes "%" and two upper-case hex digits.
// So a value never reaches a link as raw text that could end its field.
//
// encodeASCII is the same for readers that take ASCII only (a form's query,
// a shortcut's run address, a D-Bus address): only ASCII letters and digits
// and the extras stay. It is written here, in the header, with no Unicode
// library, so vellquin-mcp uses it too.

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::PercentEncoding {

std::string encode(std::string_view text, std::string_view alsoAllowed = {});

// "%" and the byte's two upper-case hex digits.
inline void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

inline std::string encodeASCII(std::string_view text, std::string_view alsoAllowed) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                          (byte != 0 && alsoAllowed.find(c) != std::string_view::npos);
        if (kept) {
            out += c;
        } else {
            appendEscaped(out, byte);
        }
    }
    return out;
}

// What stays unescaped in a value put into a link, besides letters, marks
// and numbers.
inline constexpr std::string_view linkValueExtras = "-._~/@:";
// A value read or typed, made safe to put into a link.
inline std::string encodeLinkValue(std::string_view value) {
    return encode(value, linkValueExtras);
}

// Nothing when a "%" is not followed by two hex digits, or when the decoded
// bytes are not UTF-8. "+" stays a plus sign.
std::optional<std::string> decode(std::string_view text);

// The decoded text, or the text as it was when it does not decode.
std::string decodeOrKeep(std::string_view text);

} // namespace vellquin::PercentEncoding
