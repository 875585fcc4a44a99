#pragma once
// Standard Base64 (RFC 4648 alphabet), padded with "=", no line breaks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

using Bytes = std::vector<std::uint8_t>;

namespace Base64 {

std::string encode(const Bytes& bytes);
// Strict: the length must be a multiple of four, padding only at the end,
// no white space. Anything else gives nothing.
std::optional<Bytes> decode(std::string_view text);

} // namespace Base64
} // namespace vellquin
