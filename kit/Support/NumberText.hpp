#pragma once
// Numbers written for people as whole numbers ("125%", "390 × 760"), and
// counts with their digits grouped ("10,000 to add").

#include <cstdint>
#include <string>
#include <string_view>

namespace vellquin::NumberText {

// The value rounded to the nearest whole number, halves away from zero, in
// decimal. Never goes through an integer type, so a value past the 64-bit
// range is written with all its digits; infinities are "∞" and "-∞", and a
// value that is not a number is "NaN".
std::string rounded(double value);

// The count with its digits grouped from the right: `grouping` as the C
// library gives it (each byte a group's size, the last one repeated, 0
// or CHAR_MAX ends grouping), `separator` between groups.
std::string grouped(std::uint64_t count, std::string_view separator, std::string_view grouping);
// As the process's numeric locale groups ("10,000", "10.000", "10000").
std::string grouped(std::uint64_t count);

} // namespace vellquin::NumberText
