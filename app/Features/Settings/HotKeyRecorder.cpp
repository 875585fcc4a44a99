/*
 * Turns key events into one stored combination. While recording, handle() cuts a key-down to the
 * four modifiers and looks it up in a table of combinations already in use; it then either keeps a
 * refusal and goes on, or hands the combination to the setter and ends. The combination itself is
 * not cached here: label(), showsClear() and isMonospaced() ask the getter each time. State is
 * changed before changed_ is emitted, since a listener reads it back from inside the signal.
 */
#include "Features/Settings/HotKeyRecorder.hpp"

namespace vellquin {

namespace {
constexpr std::uint16_t hotKeyEscapeCode = 53;
constexpr std::uint16_t hotKeyTabCode = 48;
// Combinations are compared for equality below, so any other bit in an event's modifiers has to be
// masked off first.
constexpr std::uint64_t recordedModifierMask =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
constexpr std::uint64_t hotKeyNeededModifiers = ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
using namespace ModifierFlags;

// The modifiers must match exactly, so they may hold only bits of recordedModifierMask.
// Ctrl+Shift+W is not caught by the Ctrl+W entry.
struct Reserved {
    std::uint16_t keyCode;
    std::uint64_t modifiers;
    const char* does;
};

// This app's own window and app keys, and those desktops keep for windows.
constexpr Reserved reservedCombos[] = {
    {13, control, "closes windows"},          // Ctrl+W
    {12, control, "quits apps"},              // Ctrl+Q
    {46, control, "minimizes windows"},       // Ctrl+M
    {43, control, "opens Settings"},          // Ctrl+,
    {29, control, "opens the Manager"},       // Ctrl+0
    {118, option, "closes windows"},          // Alt+F4
    {98, option, "moves windows"},            // Alt+F7
    {100, option, "resizes windows"},         // Alt+F8
    {109, option, "maximizes windows"},       // Alt+F10
    {49, option, "opens the window menu"},    // Alt+Space
    {48, option, "switches windows"},         // Alt+Tab
    {48, option | shift, "switches windows"}, // Alt+Shift+Tab
    {48, command, "switches windows"},        // Super+Tab
    {117, control | option, "logs out"},      // Ctrl+Alt+Delete
    {123, control | option, "switches workspaces"},
    {124, control | option, "switches workspaces"},
    {125, control | option, "switches workspaces"},
    {126, control | option, "switches workspaces"},
};

} // namespace

std::optional<std::string> HotKeyRecorder::reserved(const HotKeyCombo& combo) {
    const std::uint64_t modifiers = combo.modifiers & recordedModifierMask;
    for (const Reserved& entry : reservedCombos) {
        if (entry.keyCode == combo.keyCode && entry.modifiers == modifiers) {
            return HotKeyCombo{combo.keyCode, modifiers}.display() + " " + entry.does + ".";
        }
    }
    return std::nullopt;
}

HotKeyRecorder::HotKeyRecorder(Get get, Set set) : get_(std::move(get)), set_(std::move(set)) {}

void HotKeyRecorder::click() {
    if (recording_) {
        stop();
    } else {
        start();
    }
}

void HotKeyRecorder::start() {
    if (recording_) return;
    recording_ = true;
    refusal_.clear();
    changed_.emit();
}

void HotKeyRecorder::stop() {
    // Several triggers can end the same recording; only the first one emits.
    if (!recording_) return;
    recording_ = false;
    refusal_.clear();
    changed_.emit();
}

void HotKeyRecorder::clear() {
    set_(std::nullopt);
    changed_.emit();
}

bool HotKeyRecorder::handle(const RecorderEvent& event) {
    if (!recording_) return false;
    if (event.kind != RecorderEvent::Kind::keyDown) return false;
    // An empty key code equals no number, so a key without a code passes this test and the next
    // and is swallowed further down.
    if (event.keyCode == hotKeyEscapeCode) {
        stop();
        return true;
    }
    const std::uint64_t modifiers = event.modifiers & recordedModifierMask;
    // Only plain Tab and Shift+Tab leave the field. With Ctrl, Alt or Super it is a candidate like
    // any key: Alt+Tab goes on to be refused, Ctrl+Tab to be stored.
    if (event.keyCode == hotKeyTabCode && !(modifiers & hotKeyNeededModifiers)) {
        stop();
        return false;
    }
    if (!event.keyCode || !(modifiers & hotKeyNeededModifiers)) return true;
    const HotKeyCombo combo{*event.keyCode, modifiers};
    if (std::optional<std::string> reason = reserved(combo)) {
        refusal_ = *reason + " Press other keys.";
        // Pressing the same refused keys twice gives the same text; the count tells the two
        // refusals apart.
        ++refusals_;
        changed_.emit();
        return true;
    }
    set_(combo);
    recording_ = false;
    refusal_.clear();
    changed_.emit();
    return true;
}

std::string HotKeyRecorder::label() const {
    if (recording_) return "Press keys\u2026";
    const std::optional<HotKeyCombo> combo = get_();
    return combo ? combo->display() : "Not set";
}

bool HotKeyRecorder::showsClear() const { return !recording_ && get_().has_value(); }

// Doesn't look at recording_, so a set combination keeps the style while a new one is recorded.
bool HotKeyRecorder::isMonospaced() const { return get_().has_value(); }

} // namespace vellquin
