#pragma once
// The modifier recorder's state, free of GTK (ModifierRecorderField shows
// it): the custom set of modifiers that number the tray shortcuts. A click
// starts recording ("Hold keys…"); the person holds the modifiers and lets
// go; when none of the four is down any more the set is judged, written
// to the binding when NumberKeys::usable accepts it, and recording ends
// either way. Escape ends it with no change; other keys are swallowed.
//
// The set judged is the one held at the last press: letting the keys go
// one at a time never shrinks it, so Ctrl and Alt let go in turn are
// Ctrl+Alt, not Ctrl. Main thread only.

#include "Features/Settings/RecorderKeys.hpp"

#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vellquin {

class ModifierRecorder {
public:
    using Get = std::function<std::uint64_t()>;
    using Set = std::function<void(std::uint64_t)>;

    ModifierRecorder(Get get, Set set);

    bool isRecording() const { return recording_; }
    void click();
    void start();
    void stop();
    // Every event is consumed while recording; none while idle.
    bool handle(const RecorderEvent& event);

    // The set recorded so far (what the last press held).
    std::uint64_t held() const { return held_; }
    // "Hold keys…", the set held, the bound set, or "Not set".
    std::string label() const;

    sigc::signal<void()>& changed() { return changed_; }

private:
    Get get_;
    Set set_;
    bool recording_ = false;
    std::uint64_t held_ = 0;
    // What the previous event left down.
    std::uint64_t down_ = 0;
    sigc::signal<void()> changed_;
};

} // namespace vellquin
