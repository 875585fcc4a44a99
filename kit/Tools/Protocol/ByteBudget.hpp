#pragma once
// A count of bytes held against one limit, shared by threads: the
// assistant socket's connections take from it as their buffers grow and
// give back as they shrink or close, so all of them together never hold
// more than the limit. A budget may lie within another: what it takes is
// taken from both, so one process's connections hold no more than their
// share of what all may hold.

#include <atomic>
#include <cstddef>

namespace vellquin {

class ByteBudget {
public:
    explicit ByteBudget(std::size_t limit, ByteBudget* within = nullptr) : limit_(limit), within_(within) {}
    ByteBudget(const ByteBudget&) = delete;
    ByteBudget& operator=(const ByteBudget&) = delete;

    // Takes the bytes when they fit under the limit; false, taking nothing,
    // when they do not.
    bool take(std::size_t bytes) {
        std::size_t now = held_.load();
        do {
            if (bytes > limit_ || now > limit_ - bytes) return false;
        } while (!held_.compare_exchange_weak(now, now + bytes));
        if (within_ && !within_->take(bytes)) {
            held_.fetch_sub(bytes);
            return false;
        }
        return true;
    }
    void give(std::size_t bytes) {
        held_.fetch_sub(bytes);
        if (within_) within_->give(bytes);
    }

    std::size_t held() const { return held_.load(); }
    std::size_t limit() const { return limit_; }

private:
    const std::size_t limit_;
    ByteBudget* const within_;
    std::atomic<std::size_t> held_{0};
};

} // namespace vellquin
