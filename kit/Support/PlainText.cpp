/*
 * Strips bidirectional controls by matching their three UTF-8 bytes, and escapes markup characters
 * in the stripped text.
 */
#include "Support/PlainText.hpp"

namespace vellquin::PlainText {

namespace {

// The controls' UTF-8 forms: E2 80 AA..AE and E2 81 A6..A9.
std::size_t controlLength(std::string_view text, std::size_t at) {
    // The length is tested first so that the two later bytes can be read; 0 means no control
    // starts here.
    if (text.size() - at < 3 || static_cast<unsigned char>(text[at]) != 0xE2) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if (second == 0x80 && third >= 0xAA && third <= 0xAE) return 3;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
    return 0;
}

} // namespace

std::string forDisplay(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte works because in valid UTF-8 0xE2 only starts a character, so a match
    // cannot begin inside another.
    for (std::size_t at = 0; at < text.size();) {
        if (std::size_t skip = controlLength(text, at)) {
            at += skip;
            continue;
        }
        out += text[at++];
    }
    return out;
}

// Apply it once only: the "&" of an entity already in the text is escaped again.
std::string forMarkup(std::string_view text) {
    std::string out;
    for (char c : forDisplay(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace vellquin::PlainText
