#pragma once
// An Executor on a thread of its own, with the real steady clock: tasks run
// one at a time on that thread, delayed ones once their time has come. For
// the tests' helper programs and the benchmarks, which have no main loop to
// hand the kit (the app gives its own executor over the GLib main loop).
//
// Destroying it drops the tasks that have not run and waits for the one that
// is running; it must not be destroyed from one of its own tasks.

#include "Support/Executor.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vellquin {

class ThreadExecutor : public Executor {
public:
    ThreadExecutor();
    ~ThreadExecutor() override;
    ThreadExecutor(const ThreadExecutor&) = delete;
    ThreadExecutor& operator=(const ThreadExecutor&) = delete;

    Clock::time_point now() const override { return Clock::now(); }

protected:
    Scheduled schedule(Duration delay, TaskOwner owner, std::function<void()> task) override;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<TimedTask> entries_;
    std::uint64_t nextOrder_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vellquin
