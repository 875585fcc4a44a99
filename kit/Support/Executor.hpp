#pragma once
// Where the kit runs work it does not run at once. The kit never touches the
// GLib main loop itself: its owner hands it an Executor. The app gives one
// over the main loop's idle and timeout sources; tests give a ManualExecutor
// whose clock only moves when told, so timing rules are tested without
// sleeping.
//
// Ordering: tasks posted with post() run in the order posted; delayed tasks
// run in order of their due time, and tasks due at the same time in the
// order they were posted.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace vellquin {

using Clock = std::chrono::steady_clock;
using Duration = std::chrono::nanoseconds;

// A scheduled task that can still be called off. Cancelling after the task
// ran, or twice, does nothing.
class Scheduled {
public:
    Scheduled() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// A task waiting in an executor's list, for the executors' own bookkeeping.
struct TimedTask {
    Clock::time_point due;
    std::uint64_t order;
    std::function<void()> task;
    Scheduled handle;

    // Earlier due time first; equal due times in posting order.
    friend bool operator<(const TimedTask& a, const TimedTask& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    }
};

class Executor {
public:
    virtual ~Executor() = default;
    // Runs the task soon, on the executor's thread. Safe from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs the task once the delay has passed. Safe from any thread.
    virtual Scheduled postAfter(Duration delay, std::function<void()> task) = 0;
    // The executor's clock.
    virtual Clock::time_point now() const = 0;
};

// Seconds as the kit's durations, for the delays the system gives in seconds.
constexpr Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

} // namespace vellquin
