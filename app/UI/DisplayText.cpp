/*
 * Turns outside text into a short plain string: a byte window bounds how much is converted,
 * PlainText::forDisplay converts it, and the character limit is then applied to the result.
 */
#include "UI/DisplayText.hpp"

#include "Support/PlainText.hpp"
#include "Support/Unicode.hpp"

namespace vellquin::DisplayText {

namespace {

// The byte at or before `at` that starts a code point.
std::size_t codePointAt(std::string_view text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

// A character is rarely longer than 32 bytes: only that much of a text is
// read for each character shown.
std::size_t window(std::size_t limit) { return limit * 32 + 4; }

} // namespace

std::string clamped(std::string_view text, std::size_t limit) {
    bool cut = false;
    if (text.size() > window(limit)) {
        text = text.substr(0, codePointAt(text, window(limit)));
        cut = true;
    }
    std::string plain = PlainText::forDisplay(text);
    // A character takes at least one byte, so a string within the limit in bytes needs no counting
    // of characters.
    if (plain.size() > limit) {
        std::string first = Unicode::prefix(plain, limit);
        if (first.size() < plain.size()) {
            plain = std::move(first);
            cut = true;
        }
    }
    if (cut) plain += "\u2026";
    return plain;
}

std::string middleClamped(std::string_view text, std::size_t limit) {
    // Below 3 there is no room for a character on each side of the ellipsis, and limit 0 would
    // wrap `limit - 1`.
    if (limit < 3) return clamped(text, limit);
    std::string_view front = text;
    std::string_view back = text;
    if (text.size() > 2 * window(limit)) {
        front = text.substr(0, codePointAt(text, window(limit)));
        back = text.substr(codePointAt(text, text.size() - window(limit)));
    } else {
        std::string plain = PlainText::forDisplay(text);
        if (plain.size() <= limit || Unicode::prefix(plain, limit).size() == plain.size()) return plain;
    }
    // The ellipsis takes one place and the start gets the odd one: limit 300 gives 150 + 1 + 149.
    const std::size_t tail = (limit - 1) / 2;
    std::string out = Unicode::prefix(PlainText::forDisplay(front), limit - 1 - tail);
    out += "\u2026";
    out += Unicode::suffix(PlainText::forDisplay(back), tail);
    return out;
}

} // namespace vellquin::DisplayText
