/*
 * Runs delayed tasks against a clock that moves only when advance is called, so timing does not
 * depend on real time. Scheduled tasks wait in one list under the mutex; runPending and advance
 * take them out through runNextDue and run them on the calling thread.
 */
#include "support/ManualExecutor.hpp"

#include <algorithm>

namespace vellquin {

Scheduled ManualExecutor::schedule(Duration delay, TaskOwner owner, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    Scheduled handle;
    // A negative delay counts as zero, so no task is due before the current time.
    entries_.push_back(
        TimedTask{now_ + std::max(delay, Duration::zero()), nextOrder_++, std::move(task), handle, std::move(owner)});
    return handle;
}

Clock::time_point ManualExecutor::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

ManualExecutor::Step ManualExecutor::runNextDue() {
    std::function<void()> task;
    TaskOwner owner;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const TimedTask& e) { return e.handle.isCancelled(); });
        auto next = std::min_element(entries_.begin(), entries_.end());
        if (next == entries_.end() || next->due > now_) return Step::none;
        task = std::move(next->task);
        owner = std::move(next->owner);
        entries_.erase(next);
    }
    // The task and what it holds go outside the lock, run or not.
    if (!owner.alive()) return Step::dropped;
    // With the lock released, the task may itself call schedule or now.
    task();
    return Step::ran;
}

std::size_t ManualExecutor::runPending() {
    std::size_t count = 0;
    // A dropped task does not end the loop, only goes uncounted. Zero-delay tasks added by a
    // running task run in this same call.
    for (Step step; (step = runNextDue()) != Step::none;) {
        if (step == Step::ran) ++count;
    }
    return count;
}

void ManualExecutor::advance(Duration delta) {
    Clock::time_point target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + delta;
    }
    for (;;) {
        runPending();
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const TimedTask& e) { return e.handle.isCancelled(); });
        Clock::time_point nextDue = target;
        for (const TimedTask& e : entries_) nextDue = std::min(nextDue, e.due);
        if (nextDue <= now_) {
            if (now_ >= target) break;
            continue;
        }
        // Stops at each due time: a task rescheduling itself every 10 ms runs at 10, 20 and 30 in
        // a 30 ms advance.
        now_ = nextDue;
    }
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const TimedTask& e) { return !e.dropped(); }));
}

} // namespace vellquin
