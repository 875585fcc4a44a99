/*
 * Translates GDK key events into RecorderEvent values with functions that keep no state. pressed()
 * and released() first ask isModifierKey(): a modifier key becomes a flags change worked out by
 * held(), another key's press becomes a key-down with its stored code, and its release gives
 * nothing.
 */
#include "Features/Settings/RecorderKeys.hpp"

#include "Keys/HotKeyCombo.hpp"
#include "Keys/KeyCodes.hpp"

#include <gdk/gdk.h>

namespace vellquin {

std::uint64_t RecorderKeys::flags(unsigned gdkState) {
    std::uint64_t result = 0;
    if (gdkState & GDK_SHIFT_MASK) result |= ModifierFlags::shift;
    if (gdkState & GDK_CONTROL_MASK) result |= ModifierFlags::control;
    if (gdkState & GDK_ALT_MASK) result |= ModifierFlags::option;
    if (gdkState & GDK_SUPER_MASK) result |= ModifierFlags::command;
    return result;
}

std::uint64_t RecorderKeys::modifierOf(unsigned keyval) {
    switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return ModifierFlags::shift;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return ModifierFlags::control;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return ModifierFlags::option;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R: return ModifierFlags::command;
    default: return 0;
    }
}

bool RecorderKeys::isModifierKey(unsigned keyval) {
    // Keys with a flag of their own come first; the list below adds those without one, so a Caps
    // Lock press is not taken for a key-down.
    if (modifierOf(keyval)) return true;
    switch (keyval) {
    case GDK_KEY_Caps_Lock:
    case GDK_KEY_Shift_Lock:
    case GDK_KEY_Num_Lock:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    case GDK_KEY_Hyper_L:
    case GDK_KEY_Hyper_R:
    case GDK_KEY_ISO_Level3_Shift:
    case GDK_KEY_ISO_Level5_Shift:
    case GDK_KEY_Mode_switch: return true;
    default: return false;
    }
}

std::uint64_t RecorderKeys::held(unsigned keyval, unsigned gdkState, bool pressed) {
    const std::uint64_t before = flags(gdkState);
    const std::uint64_t own = modifierOf(keyval);
    // Ctrl pressed while Shift is down comes with state Shift and gives Ctrl+Shift; its release
    // comes with Ctrl+Shift and gives Shift.
    return pressed ? (before | own) : (before & ~own);
}

RecorderEvent RecorderKeys::pressed(unsigned keyval, unsigned baseKeyval, unsigned gdkState) {
    if (isModifierKey(keyval)) return {RecorderEvent::Kind::flagsChanged, std::nullopt, held(keyval, gdkState, true)};
    std::optional<std::uint16_t> code = KeyCodes::keyCode(baseKeyval);
    // Falls back on the reported symbol when the unshifted one has no code. If neither has, the
    // event still goes out with an empty code, so a recorder can swallow the key.
    if (!code) code = KeyCodes::keyCode(keyval);
    return {RecorderEvent::Kind::keyDown, code, flags(gdkState)};
}

std::optional<RecorderEvent> RecorderKeys::released(unsigned keyval, unsigned gdkState) {
    if (!isModifierKey(keyval)) return std::nullopt;
    return RecorderEvent{RecorderEvent::Kind::flagsChanged, std::nullopt, held(keyval, gdkState, false)};
}

} // namespace vellquin
