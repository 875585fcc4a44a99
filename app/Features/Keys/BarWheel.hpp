#pragma once
// Switches bars with the scroll wheel over the app's tray icons. Tray hosts
// send each item a Scroll(delta, orientation) call, so there are no event
// monitors to install: the icons hand their scrolls in through scrolled(),
// and while the wheel is off they are ignored. Main thread only.

#include "Features/Keys/WheelSteps.hpp"
#include "Support/Executor.hpp"

#include <functional>

namespace vellquin {

class BarWheel {
public:
    explicit BarWheel(Executor& clock) : clock_(clock) {}

    // -1 for the bar before, +1 for the bar after.
    std::function<void(int)> onCycleBar;
    // Mirrors the wheel preference; written by its observer.
    bool isOn = false;

    void start() { listening_ = true; }
    void stop();
    bool isListening() const { return listening_; }

    // A scroll over one of the app's icons. True when it was taken.
    bool scrolled(int delta, bool horizontal);

private:
    Executor& clock_;
    bool listening_ = false;
    WheelSteps steps_;
};

} // namespace vellquin
