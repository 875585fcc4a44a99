/*
 * Runs posted tasks on one worker thread, which picks the next from an unsorted list guarded by
 * mutex_ and otherwise sleeps on wake_ until a post, a due time or the destructor rouses it.
 */
#include "support/ThreadExecutor.hpp"

#include <algorithm>

namespace vellquin {

ThreadExecutor::ThreadExecutor() {
    thread_ = std::thread([this] { run(); });
}

ThreadExecutor::~ThreadExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

Scheduled ThreadExecutor::schedule(Duration delay, TaskOwner owner, std::function<void()> task) {
    Scheduled handle;
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(TimedTask{Clock::now() + std::max(delay, Duration::zero()), nextOrder_++, std::move(task),
                                     handle, std::move(owner)});
    }
    wake_.notify_one();
    return handle;
}

void ThreadExecutor::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        std::erase_if(entries_, [](const TimedTask& e) { return e.handle.isCancelled(); });
        auto next = std::min_element(entries_.begin(), entries_.end());
        if (next == entries_.end()) {
            wake_.wait(lock);
            continue;
        }
        if (next->due > Clock::now()) {
            // A later post may bring an earlier task: look again when woken.
            wake_.wait_until(lock, next->due);
            continue;
        }
        // Moved out before unlocking, as a post meanwhile may reallocate entries_.
        std::function<void()> task = std::move(next->task);
        TaskOwner owner = std::move(next->owner);
        entries_.erase(next);
        // A task may post to this executor; schedule would deadlock if the lock were still held.
        lock.unlock();
        if (owner.alive()) task();
        // Destroys the captures while unlocked, since their destructors may post too.
        task = nullptr;
        lock.lock();
    }
    entries_.clear();
}

} // namespace vellquin
