#include "Features/Settings/HotKeyRecorder.hpp"

namespace vellquin {

namespace {
constexpr std::uint16_t hotKeyEscapeCode = 53;
constexpr std::uint64_t recordedModifierMask =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
constexpr std::uint64_t hotKeyNeededModifiers = ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
} // namespace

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
    changed_.emit();
}

void HotKeyRecorder::stop() {
    if (!recording_) return;
    recording_ = false;
    changed_.emit();
}

void HotKeyRecorder::clear() {
    set_(std::nullopt);
    changed_.emit();
}

bool HotKeyRecorder::handle(const RecorderEvent& event) {
    if (!recording_) return false;
    if (event.kind != RecorderEvent::Kind::keyDown) return false;
    if (event.keyCode == hotKeyEscapeCode) {
        stop();
        return true;
    }
    const std::uint64_t modifiers = event.modifiers & recordedModifierMask;
    if (!event.keyCode || !(modifiers & hotKeyNeededModifiers)) return true;
    set_(HotKeyCombo{*event.keyCode, modifiers});
    recording_ = false;
    changed_.emit();
    return true;
}

std::string HotKeyRecorder::label() const {
    if (recording_) return "Press keys\u2026";
    const std::optional<HotKeyCombo> combo = get_();
    return combo ? combo->display() : "Not set";
}

bool HotKeyRecorder::showsClear() const { return !recording_ && get_().has_value(); }

bool HotKeyRecorder::isMonospaced() const { return get_().has_value(); }

} // namespace vellquin
