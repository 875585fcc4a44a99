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
//
// Work that uses an object posts with the object's Lifetime: the executor
// looks at it when the task is due and drops the task if the owner is gone,
// so a widget or a module may go while its deferred work still waits.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Support/Lifetime.hpp"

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

// Whose life a task needs: none, or an owner's.
struct TaskOwner {
    Lifetime::Token life;
    bool owned = false;

    bool alive() const { return !owned || life.alive(); }
};

// A task waiting in an executor's list, for the executors' own bookkeeping.
struct TimedTask {
    Clock::time_point due;
    std::uint64_t order;
    std::function<void()> task;
    Scheduled handle;
    // The owner whose life the task needs, if any.
    TaskOwner owner;

    // Called off, or its owner is gone: it will not run.
    bool dropped() const { return handle.isCancelled() || !owner.alive(); }

    // Earlier due time first; equal due times in posting order.
    friend bool operator<(const TimedTask& a, const TimedTask& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    }
};

class Executor {
public:
    virtual ~Executor() = default;
    // Runs the task soon, on the executor's thread. Safe from any thread.
    void post(std::function<void()> task) { schedule(Duration::zero(), TaskOwner{}, std::move(task)); }
    // Runs the task once the delay has passed. Safe from any thread.
    Scheduled postAfter(Duration delay, std::function<void()> task) {
        return schedule(delay, TaskOwner{}, std::move(task));
    }
    // As above, for work that uses its owner: it runs only if the owner still
    // lives when it is due.
    Scheduled post(const Lifetime& owner, std::function<void()> task) {
        return schedule(Duration::zero(), TaskOwner{owner.token(), true}, std::move(task));
    }
    Scheduled post(Lifetime::Token owner, std::function<void()> task) {
        return schedule(Duration::zero(), TaskOwner{std::move(owner), true}, std::move(task));
    }
    Scheduled postAfter(const Lifetime& owner, Duration delay, std::function<void()> task) {
        return schedule(delay, TaskOwner{owner.token(), true}, std::move(task));
    }
    Scheduled postAfter(Lifetime::Token owner, Duration delay, std::function<void()> task) {
        return schedule(delay, TaskOwner{std::move(owner), true}, std::move(task));
    }
    // The executor's clock.
    virtual Clock::time_point now() const = 0;

protected:
    // Queues the task; a task whose owner is gone when it is due is dropped
    // unrun.
    virtual Scheduled schedule(Duration delay, TaskOwner owner, std::function<void()> task) = 0;
};

// Seconds as the kit's durations, for the delays the system gives in seconds.
constexpr Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

} // namespace vellquin
