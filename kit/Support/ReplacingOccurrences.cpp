#include "Support/ReplacingOccurrences.hpp"

namespace vellquin {

std::string replacingOccurrences(std::string_view text, std::string_view of, std::string_view with) {
    // An empty `of` would match without moving start on, and the loop would not end.
    if (of.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(of); at != std::string_view::npos; at = text.find(of, start)) {
        out.append(text.substr(start, at - start));
        out.append(with);
        // Resumes after the match, so inserted text is not searched: "aaa" with "aa" replaced by
        // "b" gives "ba".
        start = at + of.size();
    }
    out.append(text.substr(start));
    return out;
}

} // namespace vellquin
