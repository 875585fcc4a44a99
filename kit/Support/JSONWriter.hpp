#pragma once
// The two JSON writers of the system.
//
//   pretty(): files, documents and tool answers. Indented, the keys of every
//             object in ascending byte order, "/" written as "\/".
//   line():   JSON-RPC envelopes. One line, keys sorted, "/" bare, invalid
//             UTF-8 replaced by U+FFFD.
//
// Numbers: integers as integers; doubles in their shortest form that reads
// back to the same value. A number that is not finite is refused with an
// EncodingError (left to itself the JSON library would write null, and the
// file would no longer read).

#include "Support/DecodingError.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace vellquin::JSONWriter {

std::string pretty(const nlohmann::json& value);
std::string line(const nlohmann::json& value);

// Appends the value as pretty() writes it when it stands `depth` levels
// deep in a larger document (its inner lines indented from there), so a
// long answer can be written piece by piece rather than as one tree.
void appendPretty(std::string& out, const nlohmann::json& value, int depth);

} // namespace vellquin::JSONWriter
