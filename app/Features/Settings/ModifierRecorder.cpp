/*
 * Records a chord from a stream of modifier changes. handle() compares each event with the one
 * before it to tell a press from a release, and judges the chord once all four modifiers are up.
 * start() and stop() both zero held_ and down_, so nothing carries over into the next recording.
 */
#include "Features/Settings/ModifierRecorder.hpp"

#include "Keys/HotKeyCombo.hpp"
#include "Keys/NumberKeys.hpp"

namespace vellquin {

namespace {
constexpr std::uint16_t modifierEscapeCode = 53;
constexpr std::uint64_t theFourModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
} // namespace

ModifierRecorder::ModifierRecorder(Get get, Set set) : get_(std::move(get)), set_(std::move(set)) {}

void ModifierRecorder::click() {
    if (recording_) {
        stop();
    } else {
        start();
    }
}

void ModifierRecorder::start() {
    if (recording_) return;
    recording_ = true;
    held_ = 0;
    down_ = 0;
    changed_.emit();
}

void ModifierRecorder::stop() {
    if (!recording_) return;
    recording_ = false;
    held_ = 0;
    down_ = 0;
    changed_.emit();
}

bool ModifierRecorder::handle(const RecorderEvent& event) {
    if (!recording_) return false;
    if (event.kind == RecorderEvent::Kind::keyDown) {
        if (event.keyCode == modifierEscapeCode) stop();
        return true;
    }
    const std::uint64_t m = event.modifiers & theFourModifiers;
    if (m == 0) {
        // The set is written before stop(), which zeroes held_.
        if (NumberKeys::usable(held_)) set_(held_);
        stop();
        return true;
    }
    // A press (a key down that was not) takes what is held now; a release
    // keeps the chord.
    if (m & ~down_) {
        held_ = m;
        changed_.emit();
    }
    // Releases move down_ too, so a later press counts as new: from Ctrl+Alt, letting Alt go and
    // pressing Shift makes held_ Ctrl+Shift.
    down_ = m;
    return true;
}

std::string ModifierRecorder::label() const {
    if (recording_) return held_ ? HotKeyCombo::symbols(held_) : "Hold keys\u2026";
    const std::uint64_t bound = get_();
    return NumberKeys::usable(bound) ? HotKeyCombo::symbols(bound) : "Not set";
}

} // namespace vellquin
