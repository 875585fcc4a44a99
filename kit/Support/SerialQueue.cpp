/*
 * Runs queued closures on one thread that enqueue() starts on demand. Both async() and sync() go
 * through enqueue(), which appends under the mutex and wakes run(); run() takes from the front
 * until the destructor sets stopping_.
 */
#include "Support/SerialQueue.hpp"

#include <exception>
#include <future>

namespace vellquin {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {}

SerialQueue::~SerialQueue() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
        // The thread is moved out under the lock but joined after it is released: run() needs the
        // mutex to see stopping_, so joining while holding it would deadlock.
        worker = std::move(worker_);
    }
    wake_.notify_all();
    if (worker.joinable()) worker.join();
}

void SerialQueue::async(std::function<void()> task) {
    enqueue(std::move(task));
}

bool SerialQueue::enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        tasks_.push_back(std::move(task));
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
    return true;
}

void SerialQueue::sync(const std::function<void()>& task) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    bool queued = enqueue([&] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    // A refused task never fulfils the promise, so waiting for it would block forever.
    if (queued) finished.get();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs with the mutex released, so a task may itself call async().
        task();
    }
}

} // namespace vellquin
