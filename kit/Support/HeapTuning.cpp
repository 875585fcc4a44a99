#include "Support/HeapTuning.hpp"

#include <malloc.h>

#include <cstdlib>

namespace vellquin::HeapTuning {

void apply() {
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
}

void applyForOneJob() {
    mallopt(M_MMAP_THRESHOLD, jobMmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, jobTrimThresholdBytes);
}

void release() {
    malloc_trim(0);
    // After a large request the running app kept up to 30 MB free at the
    // end of a worker thread's arena, which malloc_trim left resident: glibc
    // shrinks a thread arena's end as a free of 64 KB or more joins it while
    // it is over the trim threshold, and a large model is let go in small
    // frees. One such free at no threshold gives back the end of the calling
    // thread's arena. (Volatile: a malloc freed unused may be left out.)
    mallopt(M_TRIM_THRESHOLD, 0);
    void* volatile block = std::malloc(256 << 10);
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
}

ReleaseAfterWork::ReleaseAfterWork(Executor& executor, std::function<void()> release)
    : executor_(executor), release_(std::move(release)) {}

void ReleaseAfterWork::soon() {
    const std::uint64_t ask = ++asks_;
    executor_.postAfter(alive_, quietDelay, [this, ask] {
        // A later ask has its own release after it.
        if (asks_.load() == ask) release_();
    });
}

} // namespace vellquin::HeapTuning
