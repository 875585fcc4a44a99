/*
 * Reads a key code and its modifiers from JSON with range checks, and writes them back as plain
 * numbers.
 */
#include "Library/HotKeyCombo.hpp"

#include <limits>

namespace vellquin {

HotKeyCombo HotKeyCombo::fromJSON(const JSONReader& reader) {
    // Read in 64 bits so that the range is checked before narrowing; a cast alone would turn 65536
    // into key code 0.
    std::int64_t keyCode = reader.get<std::int64_t>("keyCode");
    if (keyCode < 0 || keyCode > std::numeric_limits<std::uint16_t>::max()) {
        reader.failAt("keyCode", "Number " + std::to_string(keyCode) + " is not representable in UInt16");
    }
    std::int64_t modifiers = reader.get<std::int64_t>("modifiers");
    // Only the lower bound needs a test, since every non-negative 64-bit signed number fits the
    // unsigned field.
    if (modifiers < 0) {
        reader.failAt("modifiers", "Number " + std::to_string(modifiers) + " is not representable in UInt");
    }
    return HotKeyCombo{static_cast<std::uint16_t>(keyCode), static_cast<std::uint64_t>(modifiers)};
}

Json HotKeyCombo::toJSON() const {
    return Json{{"keyCode", keyCode}, {"modifiers", modifiers}};
}

} // namespace vellquin
