/*
 * Reduces a turn to its larger axis, gathers precise travel and spaces the steps in time.
 */
#include "Features/Keys/WheelSteps.hpp"

#include <cmath>

namespace vellquin {

WheelSteps::Turn WheelSteps::Turn::fromTray(int delta, bool horizontal) {
    Turn turn;
    (horizontal ? turn.x : turn.y) = -static_cast<double>(delta);
    return turn;
}

int WheelSteps::step(const Turn& turn, double at) {
    if (turn.coasts) return 0;
    if (turn.begins || (hasLast && at - last > 0.5)) travelled = 0;
    hasLast = true;
    last = at;
    double d = std::fabs(turn.y) >= std::fabs(turn.x) ? turn.y : turn.x;
    if (d == 0) return 0;
    if (turn.isPrecise) {
        travelled += d;
        d = travelled;
        // Precise turns of -15, -15 and -15 give 0, 0 and then, at -45, a step of 1.
        if (std::fabs(travelled) < 40) return 0;
    }
    const int result = d < 0 ? 1 : -1;
    // Cleared even if the step is held back below, so no leftover travel fires later.
    travelled = 0;
    if (!hasStepped || at - stepped >= 0.15) {
        hasStepped = true;
        stepped = at;
        return result;
    }
    return 0;
}

} // namespace vellquin
