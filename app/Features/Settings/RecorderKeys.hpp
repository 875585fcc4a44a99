#pragma once
// What the two recorders make of the window's key events. A key press is a
// key-down with the stored key code of the key's unshifted symbol; a press
// or release of a modifier key is a change of the modifiers held.
//
// GDK hands a modifier key's own event with the state from before it, so
// the set held after it is the event's state plus (press) or minus
// (release) the key's own modifier. Caps Lock, Num Lock and the like are
// modifier keys that change none of the four. Super stands for Command and
// Alt for Option; Meta and Hyper count as nothing, since desktops put them
// on the Alt or Super keys as well.

#include <cstdint>
#include <optional>

namespace vellquin {

struct RecorderEvent {
    enum class Kind { keyDown, flagsChanged };
    Kind kind = Kind::keyDown;
    // The stored key code of a key-down; none for a key that has no code.
    std::optional<std::uint16_t> keyCode;
    // The four modifiers (ModifierFlags) held: with the key for a key-down,
    // after the change for a flags change.
    std::uint64_t modifiers = 0;
    friend bool operator==(const RecorderEvent&, const RecorderEvent&) = default;
};

namespace RecorderKeys {

// The four modifiers of a GDK modifier state.
std::uint64_t flags(unsigned gdkState);
// Whether a keysym is a modifier key (Shift, Ctrl, Alt, Super, the locks…).
bool isModifierKey(unsigned keyval);
// The modifier flag a key stands for; 0 for a lock or another modifier key.
std::uint64_t modifierOf(unsigned keyval);
// The set held after a modifier key's press or release.
std::uint64_t held(unsigned keyval, unsigned gdkState, bool pressed);

// The event of a key press: `keyval` as GDK reports it, `baseKeyval` the
// key's symbol with no modifier (its position's symbol).
RecorderEvent pressed(unsigned keyval, unsigned baseKeyval, unsigned gdkState);
// The event of a key release; none for a key that is not a modifier.
std::optional<RecorderEvent> released(unsigned keyval, unsigned gdkState);

} // namespace RecorderKeys

} // namespace vellquin
