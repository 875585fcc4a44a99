#include "Browsing/PageTitleReader.hpp"

#include "Links/WebAddress.hpp"
#include "Support/Unicode.hpp"

namespace vellquin {

namespace {

// How many bytes at the end of the text begin a UTF-8 sequence that the text
// does not finish: 0 when the last sequence is whole (or is no sequence).
std::size_t unfinishedTail(std::string_view bytes) {
    const std::size_t size = bytes.size();
    // A sequence is at most four bytes: look back over at most three.
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte
        std::size_t length = 0;
        if (byte >= 0xC2 && byte <= 0xDF) length = 2;
        else if (byte >= 0xE0 && byte <= 0xEF) length = 3;
        else if (byte >= 0xF0 && byte <= 0xF4) length = 4;
        return length > back ? back : 0;
    }
    return 0;
}

std::string latin1(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

} // namespace

std::string PageTitleReader::decode(std::string_view bytes) {
    if (UTF8::isValid(bytes)) return std::string(bytes);
    const std::string_view whole = bytes.substr(0, bytes.size() - unfinishedTail(bytes));
    if (whole.size() < bytes.size() && UTF8::isValid(whole)) return std::string(whole);
    return latin1(bytes);
}

std::optional<std::string> PageTitleReader::title(std::string_view body) {
    return WebAddress::title(decode(body.substr(0, bodyLimit)), titleLimit);
}

} // namespace vellquin
