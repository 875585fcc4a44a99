#pragma once
// The watch kept on the blocking rules' compile in a child process. Pages
// wait for the compile, so a child that never ends must not hold them for
// ever: its processor time, looked at once a second, tells a compile at
// work from one that waits for something that will not come (a stopped
// child uses none), and a deadline ends even one at work past any real
// compile's time. The same looks give the waiting pages a progress that
// moves only while the compile works.
//
// Pure: the owner reads the clock and the child's processor time.

#include "Support/Executor.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class CompileWatch {
public:
    static constexpr Duration lookEvery = std::chrono::seconds(1);
    // A child that spent no processor time for this long waits for nothing
    // that will come; a compile under a heavy load still gets some each
    // second.
    static constexpr Duration stallLimit = std::chrono::seconds(20);
    // The full lists compile in 10–30 s, about a minute under a heavy
    // load; past this the compile is given up whatever it does.
    static constexpr Duration deadline = std::chrono::minutes(3);
    // With no processor time for this long, the wait is told as waiting.
    static constexpr Duration quietAfter = std::chrono::seconds(3);

    // `rulesSize` in bytes: what the progress is measured against.
    CompileWatch(Clock::time_point started, std::uint64_t rulesSize);

    enum class Verdict { working, waiting, stalled, overdue };
    // One look: the child's processor time so far, none when it could not
    // be read (which counts as none spent).
    Verdict look(Clock::time_point now, std::optional<Duration> processorTime);

    // How far the compile is, estimated: from 0 towards 1 as the child
    // spends the processor time rules of this size take (about a second a
    // megabyte), never reaching it; it moves only while the child works.
    double fraction() const;
    // Whole seconds from the start to the last look.
    int seconds() const;

    // The processor time (user and system) in clock ticks from a
    // /proc/<pid>/stat line; none when it does not read as one.
    static std::optional<std::uint64_t> processorTicks(std::string_view statLine);

    // Why a child was ended, for the person (after "could not be compiled: ").
    static std::string endedSentence(Verdict verdict);

private:
    Clock::time_point started_;
    Clock::time_point lastLook_;
    Clock::time_point lastWork_;
    Duration spent_{0};
    bool looked_ = false;
    Duration expected_;
};

} // namespace vellquin
