/*
 * Joins a fixed preset's two modifiers into one mask; the other presets give nullopt rather than
 * 0, which would read as a mask without modifiers.
 */
#include "Keys/DigitKeys.hpp"

#include "Keys/HotKeyCombo.hpp"

namespace vellquin {

std::optional<std::uint64_t> flags(DigitKeys keys) {
    using namespace ModifierFlags;
    switch (keys) {
    case DigitKeys::optionCommand: return option | command;
    case DigitKeys::controlCommand: return control | command;
    case DigitKeys::shiftControl: return shift | control;
    case DigitKeys::custom:
    case DigitKeys::off: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vellquin
