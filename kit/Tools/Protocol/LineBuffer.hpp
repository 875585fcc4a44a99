#pragma once
// What one connection of the assistant socket has read and not yet
// answered, split into lines (byte 10 ends a line and is all that is
// stripped; empty lines are skipped).
//
// Bounds: a line, finished or not, longer than maxLineBytes fails the
// buffer (lineTooLong); growing past what the shared budget allows fails it
// too (overBudget). The bytes live in pages of the buffer's own mapping, not
// the heap: what a closed or drained connection held goes back to the
// system at once, whatever the allocator keeps for itself. The budget is
// charged with the mapping's whole size.
//
// Use: read into room(), commit() what arrived, take lines with nextLine()
// until none, then compact(). A line's view stays valid until the next
// compact(), room() or the buffer's end. Not thread-safe; one per
// connection.

#include "Tools/Protocol/ByteBudget.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vellquin {

class LineBuffer {
public:
    enum class Failure { lineTooLong, overBudget };

    // The first mapping's size and the least a buffer shrinks to.
    static constexpr std::size_t chunkBytes = 65536;

    LineBuffer(std::size_t maxLineBytes, ByteBudget& budget);
    ~LineBuffer();
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Free space after what is held, growing the mapping when there is none;
    // empty once the buffer has failed or cannot grow.
    std::span<char> room();
    // The first `bytes` of room() now hold data.
    void commit(std::size_t bytes);
    // The next complete line that is not empty; nothing when no full line is
    // held or the buffer has failed.
    std::optional<std::string_view> nextLine();
    // Drops the lines taken, keeps the unfinished rest and gives back all
    // but one chunk's worth beyond it. Fails the buffer when the rest is
    // already longer than a line may be.
    void compact();
    // Unmaps everything; the buffer holds nothing afterwards.
    void release();

    std::optional<Failure> failure() const { return failure_; }
    // Bytes read and not yet taken as lines.
    std::size_t pending() const { return size_ - start_; }
    // The mapping's size, as charged to the budget.
    std::size_t capacity() const { return capacity_; }

private:
    bool resize(std::size_t capacity);

    const std::size_t maxLineBytes_;
    ByteBudget& budget_;
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    // Where the next line starts; bytes before are taken.
    std::size_t start_ = 0;
    // Bytes from start_ up to here hold no line end.
    std::size_t scanned_ = 0;
    std::optional<Failure> failure_;
};

} // namespace vellquin
