#pragma once
// One worker thread that runs tasks one at a time, in the order given. Each
// JSON file store owns one, so its writes never overlap and never run on the
// main thread. The thread starts with the first task.
//
// Destroying the queue drops the tasks that have not started and waits for
// the one that is running. It must not be destroyed from its own worker, and
// sync() must not be called from it (it would wait for itself).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vellquin {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // Queues the task and returns at once. Safe from any thread.
    void async(std::function<void()> task);
    // Queues the task and waits until it has run; tasks queued earlier run
    // first. An exception of the task reaches the caller.
    void sync(const std::function<void()>& task);
    // Whether the caller is this queue's worker.
    bool isCurrent() const {
        std::lock_guard lock(mutex_);
        return std::this_thread::get_id() == worker_.get_id();
    }

private:
    bool enqueue(std::function<void()> task);
    void run();

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    // Started by the first task: a file store that is only read (most of
    // them) costs no thread.
    std::thread worker_;
};

} // namespace vellquin
