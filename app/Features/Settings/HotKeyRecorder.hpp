#pragma once
// The hot-key recorder's state, free of GTK (HotKeyRecorderField shows it).
// Idle it shows its binding's combination, or "Not set"; a click starts
// recording ("Press keys…"), and the next key pressed with Ctrl, Alt or
// Super becomes the binding's combination, keeping only the four
// modifiers. Escape, with any modifiers, ends recording with no change;
// Tab and Shift+Tab end it too and pass on, so the keyboard moves on as
// everywhere. A key without Ctrl, Alt or Super is swallowed and recording
// goes on; modifier presses and releases pass. A combination this app or
// the desktop uses for its windows (Ctrl+W, Alt+F4…) is refused with the
// reason, and recording goes on: taken everywhere, it would stop those
// working. Every other key-down is consumed while recording, so a key the
// app would act on is never acted on.
//
// The recorder writes nothing but its binding. Main thread only.

#include "Features/Settings/RecorderKeys.hpp"
#include "Keys/HotKeyCombo.hpp"

#include <sigc++/signal.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vellquin {

class HotKeyRecorder {
public:
    using Get = std::function<std::optional<HotKeyCombo>()>;
    using Set = std::function<void(std::optional<HotKeyCombo>)>;

    HotKeyRecorder(Get get, Set set);

    bool isRecording() const { return recording_; }
    // The field's click: starts or stops.
    void click();
    void start();
    // Changes nothing that shows while idle.
    void stop();
    // The clear button: the binding becomes nil.
    void clear();
    // An event that reaches the window while recording; true when consumed.
    bool handle(const RecorderEvent& event);

    // "Press keys…", the combination, or "Not set".
    std::string label() const;
    // Why the last combination pressed was refused, while recording; empty
    // otherwise.
    const std::string& refusal() const { return refusal_; }
    // How many combinations were refused so far: each is told.
    std::size_t refusals() const { return refusals_; }
    // What a combination already does for windows or the app, if anything
    // ("Ctrl+W closes windows."): refused as a global key.
    static std::optional<std::string> reserved(const HotKeyCombo& combo);
    // The clear button shows only for a set combination while idle.
    bool showsClear() const;
    // The field's text is monospaced while the binding holds a combination.
    bool isMonospaced() const;

    // Told when recording starts or stops, and when the binding is written.
    sigc::signal<void()>& changed() { return changed_; }

private:
    Get get_;
    Set set_;
    bool recording_ = false;
    std::string refusal_;
    std::size_t refusals_ = 0;
    sigc::signal<void()> changed_;
};

} // namespace vellquin
