/*
 * Shortens titles by whole characters as Unicode::characters splits them, not by bytes, so a cut
 * does not split one. One function cuts at the end, the other in the middle.
 */
#include "Support/MenuTitle.hpp"

#include "Support/Unicode.hpp"

#include <algorithm>
#include <vector>

namespace vellquin {

std::string shortenedForMenu(std::string_view text, std::int64_t limit) {
    std::vector<std::string> characters = Unicode::characters(text);
    std::size_t count = limit < 0 ? 0 : static_cast<std::size_t>(limit);
    if (characters.size() <= count) return std::string(text);

    std::size_t keep = count;
    // With limit 30, a last space at index 19 keeps 19 characters; one at index 18 is too early,
    // and the cut stays at 30.
    for (std::size_t i = count; i-- > 0;) {
        if (characters[i] == " ") {
            // A cut point only when it keeps more than limit - 12 characters.
            if (static_cast<std::int64_t>(i) > limit - 12) keep = i;
            break;
        }
    }
    std::string kept;
    for (std::size_t i = 0; i < keep; ++i) kept += characters[i];
    return Unicode::trimWhitespace(kept) + "…";
}

std::string shortenedFileName(std::string_view name, std::int64_t limit) {
    std::vector<std::string> characters = Unicode::characters(name);
    const std::size_t count = limit < 0 ? 0 : static_cast<std::size_t>(limit);
    if (characters.size() <= count) return std::string(name);
    // Leaves before count - 1 could wrap below zero for a limit of 0.
    if (count <= 1) return "…";
    // The extension: from the last dot, not a leading one, at most 12 long.
    std::size_t extension = 0;
    for (std::size_t i = characters.size(); i-- > 1;) {
        if (characters[i] == ".") {
            if (characters.size() - i <= 12) extension = characters.size() - i;
            break;
        }
    }
    // For limit 28 and ".pdf" the tail is max(8, 9) = 9 and the head 18, so 18 + 1 + 9 fills the
    // limit exactly.
    std::size_t tail = std::max(extension + 4, (count - 1) / 3);
    // Limit 5 with ".pdf" asks for a tail of 8 but gets 4, which leaves a head of 0 rather than a
    // wrapped value.
    tail = std::min(tail, count - 1);
    const std::size_t head = count - 1 - tail;
    std::string out;
    for (std::size_t i = 0; i < head; ++i) out += characters[i];
    out += "…";
    for (std::size_t i = characters.size() - tail; i < characters.size(); ++i) out += characters[i];
    return out;
}

} // namespace vellquin
