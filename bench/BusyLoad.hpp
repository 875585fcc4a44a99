#pragma once

// Other work beside a measurement, made in the same run so a figure taken
// beside it sits next to the quiet one: a process of its own (as a build or
// a browser beside the app would be, so it shares no allocator or address
// space with what is measured) with a thread per processor this process may
// use, each allocating, touching and freeing blocks of a few kilobytes to
// half a megabyte, until the load goes.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace vellquin::bench {

class BusyLoad {
public:
    // No threads when off, so a row's argument picks quiet or loaded.
    explicit BusyLoad(bool on) {
        if (!on) return;
        cpu_set_t set;
        CPU_ZERO(&set);
        const int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
        child_ = fork();
        if (child_ != 0) return;
        // The child: gone with the bench, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { churn(std::uint32_t(i) * 2654435761u + 1); });
        for (std::thread& thread : threads_) thread.join();
        _exit(0);
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;
    ~BusyLoad() {
        if (child_ <= 0) return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }

private:
    void churn(std::uint32_t seed) {
        std::vector<std::unique_ptr<char[]>> held(64);
        std::uint64_t sum = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t size = std::size_t{4096} << (seed >> 28 & 7);
            std::unique_ptr<char[]>& slot = held[seed >> 8 & 63];
            slot.reset(new char[size]);
            for (std::size_t at = 0; at < size; at += 64) slot[at] = char(at + seed);
            for (std::size_t at = 0; at < size; at += 64) sum += std::uint8_t(slot[at]);
        }
        sink_ += sum;
    }

    pid_t child_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

} // namespace vellquin::bench
