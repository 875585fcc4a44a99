/*
 * Turns scrolls over the tray icons into bar steps while listening; stop() also clears the step
 * counter, so no partial turn carries over.
 */
#include "Features/Keys/BarWheel.hpp"

namespace vellquin {

void BarWheel::stop() {
    listening_ = false;
    steps_ = WheelSteps{};
}

bool BarWheel::scrolled(int delta, bool horizontal) {
    if (!listening_) return false;
    const double at = std::chrono::duration<double>(clock_.now().time_since_epoch()).count();
    const int n = steps_.step(WheelSteps::Turn::fromTray(delta, horizontal), at);
    if (n != 0 && onCycleBar) onCycleBar(n);
    return true;
}

} // namespace vellquin
