#include "Support/HeapTuning.hpp"

#include <malloc.h>

namespace vellquin::HeapTuning {

void apply() {
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
}

void release() { malloc_trim(0); }

} // namespace vellquin::HeapTuning
