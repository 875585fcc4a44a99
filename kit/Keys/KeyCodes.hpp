#pragma once
// Stored key codes are the other platform's virtual key codes: positions on
// a US keyboard (0 is the A key, 5 the G key, 18 to 29 the digit row, 123
// and 124 the arrows). Here they become X keysyms (the US layout's symbol
// at that position) for grabbing and for the names shown to the person.
// Kept free of X headers so the kit stays toolkit-free; the values are the
// ones of <X11/keysymdef.h>.

#include <cstdint>
#include <optional>
#include <string>

namespace vellquin {

namespace KeyCodes {

// The arrows' stored codes.
inline constexpr std::uint16_t leftArrow = 123;
inline constexpr std::uint16_t rightArrow = 124;

// The keysym of a stored key code; none for a code with no key here.
std::optional<std::uint32_t> keysym(std::uint16_t keyCode);
// The stored key code of a keysym (letters in either case); none when no
// stored code names it.
std::optional<std::uint16_t> keyCode(std::uint32_t keysym);

// 1 to 20 for the keys F1 to F20, none otherwise.
std::optional<int> functionNumber(std::uint16_t keyCode);

} // namespace KeyCodes

// The X modifier masks the stored flags stand for: Command is Super and
// Option is Alt for keys grabbed on the whole desktop.
namespace X11Modifiers {
inline constexpr unsigned shift = 1U << 0;   // ShiftMask
inline constexpr unsigned lock = 1U << 1;    // LockMask (Caps Lock)
inline constexpr unsigned control = 1U << 2; // ControlMask
inline constexpr unsigned alt = 1U << 3;     // Mod1Mask
inline constexpr unsigned numLock = 1U << 4; // Mod2Mask
inline constexpr unsigned super = 1U << 6;   // Mod4Mask

// The mask of the four modifiers in a stored flag set; other bits dropped.
unsigned fromFlags(std::uint64_t flags);
// The stored flags of an X modifier state; Caps Lock, Num Lock and the
// mouse buttons dropped.
std::uint64_t toFlags(unsigned state);
} // namespace X11Modifiers

} // namespace vellquin
