#pragma once
// Text from outside (a proposal's title, a shortcut's name, an address)
// made fit to show: plain text (PlainText::forDisplay) cut to a number of
// characters with "…" at the end. The model keeps the whole text; only
// what is drawn is cut, so a label never asks the display server for a
// surface the size of a 400,000-character line.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellquin::DisplayText {

// Enough for any title a person reads; a row's label ellipsizes sooner.
inline constexpr std::size_t lineLimit = 300;
// Enough to read a long address whole in a tooltip.
inline constexpr std::size_t tooltipLimit = 2000;

// The text, plain, of at most `limit` characters (graphemes); cut ones end
// with "…". Reads at most a few bytes per character of the limit, however
// long the text.
std::string clamped(std::string_view text, std::size_t limit = lineLimit);
// The same, cut in the middle: its start and its end show, "…" between.
std::string middleClamped(std::string_view text, std::size_t limit = lineLimit);

} // namespace vellquin::DisplayText
