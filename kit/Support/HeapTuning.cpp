#include "Support/HeapTuning.hpp"

#include <malloc.h>

namespace vellquin::HeapTuning {

void apply() {
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
}

void release() { malloc_trim(0); }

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
