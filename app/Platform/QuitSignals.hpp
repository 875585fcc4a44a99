#pragma once
// SIGTERM and SIGINT end the app within a second, whatever its threads are
// blocked in. The handler only writes the signal to a pipe; a thread of its
// own reads it and asks the main loop to quit (the quit runs there, so a
// pending edit is written). A worker is never joined for it: one held in an
// open() that never returns would hold the quit too. If the main loop has
// not taken the quit within the grace period, or the quit has not ended
// the process within the longer one, or a second signal comes, the process
// ends at once.

#include <chrono>
#include <functional>

namespace vellquin::QuitSignals {

// How long the main loop has to take the quit, and the quit to end.
inline constexpr std::chrono::milliseconds takeGrace{900};
inline constexpr std::chrono::milliseconds endGrace{3000};

// Installs the handlers and starts the thread, once; quit runs on the main
// loop at the first signal.
void watch(std::function<void()> quit);

} // namespace vellquin::QuitSignals
