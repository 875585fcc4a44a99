#pragma once
// The one place where texts written for the other platform get their Linux
// words. Every text an assistant or the person reads that was worded for
// macOS (the protocol's instructions, tool descriptions) goes through
// LinuxWording::apply.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellquin::LinuxWording {

// The replacements, applied in this order (longer phrases first where one
// holds another).
const std::vector<std::pair<std::string, std::string>>& replacements();

// The text with every replacement made.
std::string apply(std::string_view text);

} // namespace vellquin::LinuxWording
