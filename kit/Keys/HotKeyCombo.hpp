#pragma once
// One global hot key: a key code with its modifiers, in the stored forms the
// preferences keep (the other platform's virtual key codes and modifier
// flags; 0 is the key that types A on a US layout, 5 the G key).

#include "Support/JSONReader.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vellquin {

// Modifier flags as stored: an unsigned bit set.
namespace ModifierFlags {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
} // namespace ModifierFlags

struct HotKeyCombo {
    std::uint16_t keyCode = 0;
    // Bits other than the four modifiers are carried but mean nothing.
    std::uint64_t modifiers = 0;

    // {"keyCode": 0...65535, "modifiers": unsigned}; both required, other
    // keys ignored.
    static HotKeyCombo fromJSON(const JSONReader& reader);
    Json toJSON() const;
    // A combo as the preferences keep it: the bytes of its JSON. None for
    // bytes that hold no combo.
    static std::optional<HotKeyCombo> fromData(std::span<const std::uint8_t> bytes);

    // The modifiers as X grabs them (Command is Super, Option is Alt).
    unsigned x11Modifiers() const;
    // The readable text, Linux style: "Ctrl+Super+G".
    std::string display() const;
    // The readable name of one key: "Return", "F1", "G", or "key 10" for a
    // code with no key here.
    static std::string name(std::uint16_t keyCode);
    // The modifiers of a set in the fixed order Ctrl, Alt, Shift, Super,
    // joined with "+"; "" for an empty set.
    static std::string symbols(std::uint64_t modifiers);

    friend bool operator==(const HotKeyCombo&, const HotKeyCombo&) = default;
};

} // namespace vellquin
