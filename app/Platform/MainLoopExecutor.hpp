#pragma once
// The app's Executor: tasks run on the thread of the GLib main loop (the
// main thread), the kit's stores and the socket server hand their results
// over through it.
//
// Any thread may post: a task goes into one locked list, and the poster adds
// a single idle wake-up to the default main context (g_idle_add, which is
// safe from any thread). On the main thread the wake-up runs what is due and
// arms one Glib::signal_timeout for the earliest delayed task.
//
// Ordering: as Executor promises (posts in posting order, delayed tasks by
// due time, equal due times in posting order), with these caveats:
// - across threads, "posting order" is the order in which the posts took the
//   lock, not the order the threads believe they posted in;
// - a task never runs inside post(); it runs on a later turn of the loop, at
//   idle priority, so input and drawing may come between tasks posted one
//   after the other;
// - timeouts count whole milliseconds, rounded up: a delayed task never runs
//   early, and may run late by a turn of a busy loop;
// - a task posted by a running task waits for the next pass, so a task that
//   keeps posting itself cannot starve the loop.
// Destroy it on the main thread once no other thread posts any more; tasks
// not yet run are dropped.

#include "Support/Executor.hpp"

#include <memory>

namespace vellquin {

class MainLoopExecutor : public Executor {
public:
    MainLoopExecutor();
    ~MainLoopExecutor() override;
    MainLoopExecutor(const MainLoopExecutor&) = delete;
    MainLoopExecutor& operator=(const MainLoopExecutor&) = delete;

    Clock::time_point now() const override { return Clock::now(); }

    // The list and the timer, shared with the main loop's sources (which
    // hold it weakly); public only for them.
    struct State;

protected:
    Scheduled schedule(Duration delay, TaskOwner owner, std::function<void()> task) override;

private:
    std::shared_ptr<State> state_;
};

} // namespace vellquin
