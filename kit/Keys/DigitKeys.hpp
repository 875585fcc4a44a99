#pragma once
// The preset the person picks for the numbered keys: which modifiers, held
// with a digit, open the shortcuts by number. Stored as its raw text under
// the preference "shortcutKeys".

#include "Support/RawValue.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellquin {

enum class DigitKeys { optionCommand, controlCommand, shiftControl, custom, off };

template <>
struct RawValueCases<DigitKeys> {
    static constexpr std::string_view typeName = "DigitKeys";
    static constexpr std::array<std::pair<DigitKeys, std::string_view>, 5> cases{{
        {DigitKeys::optionCommand, "optionCommand"},
        {DigitKeys::controlCommand, "controlCommand"},
        {DigitKeys::shiftControl, "shiftControl"},
        {DigitKeys::custom, "custom"},
        {DigitKeys::off, "off"},
    }};
};

// The modifiers of a fixed preset; none for custom and off.
std::optional<std::uint64_t> flags(DigitKeys keys);

} // namespace vellquin
