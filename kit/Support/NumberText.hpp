#pragma once
// Numbers written for people as whole numbers ("125%", "390 × 760").

#include <string>

namespace vellquin::NumberText {

// The value rounded to the nearest whole number, halves away from zero, in
// decimal. Never goes through an integer type, so a value past the 64-bit
// range is written with all its digits; infinities are "∞" and "-∞", and a
// value that is not a number is "NaN".
std::string rounded(double value);

} // namespace vellquin::NumberText
