#pragma once
// A one-shot main-loop timer on CLOCK_BOOTTIME, which keeps counting while
// the computer sleeps (GLib's timeouts use the monotonic clock, which stops
// during suspend). Each timer is a timerfd watched by the default main
// context; it fires once and closes. Nothing cancels it: a caller that no
// longer wants the task makes the task do nothing.

#include "Support/Executor.hpp"

#include <functional>

namespace vellquin::BootTimer {

// Runs the task on the main loop once the delay has passed on the boot
// clock. False when no timer could be made (the task never runs then).
bool after(Duration delay, std::function<void()> task);

} // namespace vellquin::BootTimer
