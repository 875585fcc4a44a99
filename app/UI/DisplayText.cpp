#include "UI/DisplayText.hpp"

#include "Support/PlainText.hpp"
#include "Support/Unicode.hpp"

namespace vellquin::DisplayText {

std::string clamped(std::string_view text, std::size_t limit) {
    // A character is rarely longer than 32 bytes; only that much is read, cut
    // on a code point's first byte.
    const std::size_t window = limit * 32 + 4;
    bool cut = false;
    if (text.size() > window) {
        std::size_t end = window;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        cut = true;
    }
    std::string plain = PlainText::forDisplay(text);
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

} // namespace vellquin::DisplayText
