#pragma once
// Titles shortened for a menu row. Menus pass 44 or 30 characters, the drop
// panel 28.

#include <cstdint>
#include <string>
#include <string_view>

namespace vellquin {

// Counts characters as the person sees them. A text within the limit comes
// back unchanged; a longer one is cut to the limit, back to its last space
// when that drops at most 11 characters, trimmed of blanks and ended with
// "…". A negative limit counts as 0.
std::string shortenedForMenu(std::string_view text, std::int64_t limit);

// A file's name cut to the limit in its middle, so its end and extension
// (".pdf") still show: the start, "…", then the last characters, the
// extension and at least four before it, or a third of the limit where
// that is more. Within the limit, unchanged.
std::string shortenedFileName(std::string_view name, std::int64_t limit);

} // namespace vellquin
