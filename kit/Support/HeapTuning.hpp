#pragma once
// The allocator's settings for the two programs. A tool call's answer for a
// large bar is written into buffers of a megabyte or more, several times
// over (the answer, its envelope, the socket's copies); left to itself the
// allocator hands such buffers back to the system when freed and the next
// call pays a page fault for every 4 KB again. These keep a few megabytes
// of freed memory for reuse instead.

namespace vellquin::HeapTuning {

// Buffers under mmapThresholdBytes come from the heap; up to
// trimThresholdBytes of free memory at a heap's end is kept.
inline constexpr int mmapThresholdBytes = 8 << 20;
inline constexpr int trimThresholdBytes = 16 << 20;

// Call first thing in main(), before other threads start.
void apply();
// Hands the pages of freed memory back to the system, in every arena:
// after a large model is let go, which these settings would otherwise keep.
void release();

} // namespace vellquin::HeapTuning
