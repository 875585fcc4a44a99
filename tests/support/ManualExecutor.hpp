#pragma once
// An executor for tests: a fake clock that moves only through advance(), and
// tasks that run only through runPending() or advance(). Posting is
// thread-safe; running happens on the caller's thread.

#include "Support/Executor.hpp"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vellquin {

class ManualExecutor : public Executor {
public:
    Clock::time_point now() const override;

    // Runs every task that is due now, including tasks that those tasks post
    // for now. Returns how many ran.
    std::size_t runPending();
    // Moves the clock forward step by step through every due time up to
    // now + delta, running what falls due on the way.
    void advance(Duration delta);
    // Tasks not yet run, not cancelled, and whose owner still lives.
    std::size_t pendingCount() const;

protected:
    Scheduled schedule(Duration delay, TaskOwner owner, std::function<void()> task) override;

private:
    enum class Step { none, ran, dropped };
    Step runNextDue();

    mutable std::mutex mutex_;
    Clock::time_point now_{};
    std::uint64_t nextOrder_ = 0;
    std::vector<TimedTask> entries_;
};

} // namespace vellquin
