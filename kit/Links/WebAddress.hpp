#pragma once
// What a person types, pastes or drops, turned into a web address, and the
// names proposed for new shortcuts. Pure functions: no I/O, any thread.

#include "Support/URL.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

struct WebAddress {
    // The address a new link shortcut starts at; the editor shows it as an
    // empty field.
    static constexpr std::string_view blank = "https://";

    // Trimmed of white space and line breaks. Nothing for an empty text, a
    // text with a space inside, or a single word (no ".", not starting with
    // "localhost", not a bracketed IPv6 literal). A text with a scheme is
    // parsed as typed; anything else gets "https://" in front.
    // "localhost:3000" and "example.com:8080" are a host and a port, not a
    // scheme; "tel:5551234" and "mailto:a@example.com" keep theirs.
    static std::optional<URL> normalize(std::string_view text);

    // The page's own title from the start of its HTML: the text of the first
    // <title> element (tag in any case), with a few character references
    // decoded, line breaks and runs of spaces made single spaces, trimmed.
    // Longer than limit characters: cut and ended with "…". Nothing when there
    // is no such element or it is blank. A limit below 1 counts as 1.
    static std::optional<std::string> title(std::string_view html, std::size_t limit);

    // The host without a leading "www.", else the scheme ("mailto"), else the
    // whole address.
    static std::string suggestedName(const URL& url);

private:
    static bool hasScheme(std::string_view trimmed);
};

} // namespace vellquin
