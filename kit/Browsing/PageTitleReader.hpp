#pragma once
// The title of a web page from the first bytes of its body, as the app's
// page-title fetch reads it. Pure and free of any network library, so the
// fuzz tree (which builds no app) compiles it. Any thread.
//
// Only the first bodyLimit bytes count. They are read as UTF-8 when they are
// valid UTF-8, a character cut off at the very end (by this limit or by the
// byte range the fetch asks for) being dropped rather than spoiling the whole
// text; otherwise every byte is an ISO Latin 1 character. A declared
// charset is not looked at, and nothing is sniffed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

struct PageTitleReader {
    // Bytes of the body that are decoded and searched.
    static constexpr std::size_t bodyLimit = 200000;
    // Characters of the title before it is cut and ended with "…".
    static constexpr std::size_t titleLimit = 60;

    // The text of the bytes, by the rule above; always valid UTF-8.
    static std::string decode(std::string_view bytes);
    // WebAddress::title of the decoded first bodyLimit bytes, with titleLimit.
    static std::optional<std::string> title(std::string_view body);
};

} // namespace vellquin
