#include "Support/MenuTitle.hpp"

#include "Support/Unicode.hpp"

#include <vector>

namespace vellquin {

std::string shortenedForMenu(std::string_view text, std::int64_t limit) {
    std::vector<std::string> characters = Unicode::characters(text);
    std::size_t count = limit < 0 ? 0 : static_cast<std::size_t>(limit);
    if (characters.size() <= count) return std::string(text);

    std::size_t keep = count;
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

} // namespace vellquin
