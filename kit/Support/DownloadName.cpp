#include "Support/DownloadName.hpp"

#include <algorithm>

namespace vellquin::DownloadName {

namespace {

// The first `bytes` bytes of the text, fewer when that would end inside a
// UTF-8 sequence.
std::string_view prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Splits at the last dot that does not start the name.
std::pair<std::string_view, std::string_view> stemAndExtension(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// The stem shortened so stem + tail fits; the tail (the extension, with a
// counter before it) too when it alone is too long.
std::string fitted(std::string_view stem, const std::string& tail) {
    if (tail.size() >= maxBytes) return std::string(prefix(tail, maxBytes));
    std::string name(prefix(stem, maxBytes - tail.size()));
    name += tail;
    return name;
}

} // namespace

std::string base(std::string_view suggested) {
    const std::size_t slash = suggested.find_last_of('/');
    std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
    std::replace(name.begin(), name.end(), '\0', '_');
    if (name == "." || name == "..") name.clear();
    if (name.empty()) return "download";
    if (name.size() <= maxBytes) return name;
    const auto [stem, extension] = stemAndExtension(name);
    // An extension too long to keep is cut with the rest.
    std::string kept = extension.size() < maxBytes ? fitted(stem, std::string(extension))
                                                   : std::string(prefix(name, maxBytes));
    // A cut that leaves only dots, or nothing, names no file.
    if (kept.find_first_not_of('.') == std::string::npos) return "download";
    return kept;
}

std::string numbered(std::string_view name, unsigned counter) {
    const auto [stem, extension] = stemAndExtension(name);
    // Appended piece by piece: GCC 12 at -O3 takes `" " + to_string(...)`
    // for an overflowing copy and warns.
    std::string tail(1, ' ');
    tail += std::to_string(counter);
    tail += extension;
    return fitted(stem, tail);
}

} // namespace vellquin::DownloadName
