#pragma once
// Literal replacement of every occurrence of a text, left to right, bytes
// compared exactly.

#include <string>
#include <string_view>

namespace vellquin {

// An empty `of` replaces nothing.
std::string replacingOccurrences(std::string_view text, std::string_view of, std::string_view with);

} // namespace vellquin
