#pragma once
// The allocator's settings for the two programs. A tool call's answer for a
// large bar is written into buffers of a megabyte or more, several times
// over (the answer, its envelope, the socket's copies); left to itself the
// allocator hands such buffers back to the system when freed and the next
// call pays a page fault for every 4 KB again. These keep a few megabytes
// of freed memory for reuse instead.

#include "Support/Executor.hpp"
#include "Support/Lifetime.hpp"

#include <atomic>
#include <cstdint>
#include <functional>

namespace vellquin::HeapTuning {

// Buffers under mmapThresholdBytes come from the heap; up to
// trimThresholdBytes of free memory at a heap's end is kept.
inline constexpr int mmapThresholdBytes = 8 << 20;
inline constexpr int trimThresholdBytes = 16 << 20;

// Call first thing in main(), before other threads start.
void apply();

// For a process that does one large job and ends (the blocking rules'
// compile, which allocates and frees gigabytes in blocks of every size):
// blocks up to the allocator's largest threshold come from the heap, and
// freed memory is kept for reuse rather than handed back and faulted in
// again. Measured on that compile: a third of the page faults and of the
// system time.
inline constexpr int jobMmapThresholdBytes = 32 << 20;
inline constexpr int jobTrimThresholdBytes = 256 << 20;
void applyForOneJob();
// Hands the pages of freed memory back to the system, in every arena, and
// the free end of the calling thread's own arena: after a large model is
// let go, which these settings would otherwise keep. Called on the thread
// that let it go.
void release();

// Gives freed memory back once large work is done, at a quiet moment:
// soon(), from any thread, asks for a release quietDelay after the last
// ask, so a burst of large requests pays for one. The release runs as
// `release` says (by default release() on the executor's thread), never
// once the owner is gone. Freed memory a thread's own arena keeps stays
// with the process until such a release, whatever the settings above say.
class ReleaseAfterWork {
public:
    static constexpr Duration quietDelay = std::chrono::seconds(1);

    explicit ReleaseAfterWork(Executor& executor, std::function<void()> release = &HeapTuning::release);
    ReleaseAfterWork(const ReleaseAfterWork&) = delete;
    ReleaseAfterWork& operator=(const ReleaseAfterWork&) = delete;

    void soon();

private:
    Executor& executor_;
    const std::function<void()> release_;
    std::atomic<std::uint64_t> asks_{0};
    Lifetime life_;
    // Made once, so other threads copy it and never touch life_.
    const Lifetime::Token alive_ = life_.token();
};

} // namespace vellquin::HeapTuning
