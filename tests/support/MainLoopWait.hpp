#pragma once
// The one way the tests and the benchmarks wait on the default main
// context: it runs until a condition holds, letting every source run on the
// way, whatever its priority.
//
// GLib dispatches, in one iteration, only the ready sources of the most
// urgent priority. A wait that checks its condition after each iteration,
// with a wake-up of its own at the default priority, starved everything
// less urgent once a check took longer than the wake-up's period: the
// wake-up was ready at every iteration, so GTK's layout and drawing and the
// web engine's idle work never ran, and the wait timed out on a frame that
// was never drawn. So the wake-up here is the least urgent source there
// is, and everything that is ready runs before each check.

#include "WaitLimit.hpp"

#include <glib.h>

#include <chrono>
#include <functional>

namespace vellquin::testing {

// A wait for work whose length is the machine's, not the code's (a scan of
// thousands of files on a loaded machine): it ends on the event alone, and
// only the case's own timeout bounds it.
inline constexpr std::chrono::milliseconds noDeadline = std::chrono::milliseconds::max();

// Runs the default main context until the condition holds; false when the
// time ran out first. The condition is checked first, and again after each
// turn in which something ran.
inline bool runUntil(const std::function<bool()>& condition,
                     std::chrono::milliseconds timeout = waitLimit) {
    using Clock = std::chrono::steady_clock;
    const bool bounded = timeout != noDeadline;
    const auto deadline = bounded ? Clock::now() + timeout : Clock::time_point::max();
    // Conditions on files or other processes change without waking the
    // loop: a regular wake-up brings a blocking iteration back to the
    // check. Less urgent than any other source, it never keeps one from
    // running.
    const guint tick = g_timeout_add_full(G_PRIORITY_LOW + 100, 10,
                                          [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    bool held = condition();
    while (!held && Clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        // Then whatever else became ready, one priority after another, as a
        // running main loop would before the check takes its turn. Bounded,
        // so a source that is always ready cannot keep the check from
        // running.
        const auto slice = Clock::now() + std::chrono::milliseconds(50);
        while (Clock::now() < slice && g_main_context_iteration(nullptr, FALSE)) {
        }
        held = condition();
    }
    g_source_remove(tick);
    return held;
}

// Runs whatever the default main context has ready, without waiting.
inline void runPending() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace vellquin::testing
