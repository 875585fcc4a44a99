#pragma once
// Turns scroll events over the app's tray icons into single bar steps: a
// wheel with line deltas steps on every notch, precise scrolling once 40
// points have gathered, momentum never, and at most one step per 0.15 s.

namespace vellquin {

struct WheelSteps {
    struct Turn {
        double x = 0;
        double y = 0;
        bool isPrecise = false;
        bool begins = false;
        bool coasts = false;

        // A tray host's Scroll(delta, orientation): one notch is ±1, a
        // positive delta scrolls down (or right). Hosts send whole notches,
        // so these are line deltas, signed the way the steps read them
        // (down is negative).
        static Turn fromTray(int delta, bool horizontal);
    };

    double travelled = 0;
    // Seconds on the executor's clock.
    bool hasLast = false;
    double last = 0;
    bool hasStepped = false;
    double stepped = 0;

    // +1 (the bar after), -1 (the bar before) or 0.
    int step(const Turn& turn, double at);
};

} // namespace vellquin
