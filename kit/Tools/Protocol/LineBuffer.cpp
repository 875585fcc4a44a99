/*
 * Keeps a connection's bytes in one anonymous mapping and cuts lines out of it in place. Bytes
 * enter at size_, lines leave at start_, and scanned_ remembers how far the search for a line end
 * got; neither start_ nor scanned_ passes size_. The mapping's size and the budget's charge change
 * together in resize() and release(). Once failure_ is set it stays, and room() and nextLine()
 * give nothing more.
 */
#include "Tools/Protocol/LineBuffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vellquin {

namespace {

std::size_t pageSize() {
    static const std::size_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

// With 4096-byte pages, 65537 becomes 69632, which is 17 pages.
std::size_t roundUpToPages(std::size_t bytes) {
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

LineBuffer::LineBuffer(std::size_t maxLineBytes, ByteBudget& budget) : maxLineBytes_(maxLineBytes), budget_(budget) {}

LineBuffer::~LineBuffer() {
    release();
}

void LineBuffer::release() {
    if (data_) {
        ::munmap(data_, capacity_);
        budget_.give(capacity_);
    }
    data_ = nullptr;
    capacity_ = size_ = start_ = scanned_ = 0;
}

bool LineBuffer::resize(std::size_t capacity) {
    // Growth is charged before mapping and refunded if mapping fails; a shrink is refunded only
    // after the pages are gone, so the charge does not fall below what is mapped.
    if (capacity > capacity_ && !budget_.take(capacity - capacity_)) return false;
    void* mapped;
    if (!data_) {
        mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
        // Growing may move the pages; shrinking never does.
        mapped = ::mremap(data_, capacity_, capacity, capacity > capacity_ ? MREMAP_MAYMOVE : 0);
    }
    if (mapped == MAP_FAILED) {
        if (capacity > capacity_) budget_.give(capacity - capacity_);
        return false;
    }
    if (capacity < capacity_) budget_.give(capacity_ - capacity);
    data_ = static_cast<char*>(mapped);
    capacity_ = capacity;
    return true;
}

std::span<char> LineBuffer::room() {
    if (failure_) return {};
    if (size_ == capacity_ && start_ > 0) compact();
    if (failure_) return {};
    if (size_ == capacity_) {
        // A whole line of the longest kind with its line end fits; more is
        // never needed.
        const std::size_t most = std::max(chunkBytes, roundUpToPages(maxLineBytes_ + 1));
        if (capacity_ >= most) {
            failure_ = Failure::lineTooLong;
            return {};
        }
        // For a longest line of 1000000 bytes and 4096-byte pages, the sizes run 65536, 131072,
        // 262144, 524288, then 1003520, the cap.
        if (!resize(std::min(most, std::max(chunkBytes, capacity_ * 2)))) {
            failure_ = Failure::overBudget;
            return {};
        }
    }
    return {data_ + size_, capacity_ - size_};
}

void LineBuffer::commit(std::size_t bytes) {
    size_ += std::min(bytes, capacity_ - size_);
}

std::optional<std::string_view> LineBuffer::nextLine() {
    while (!failure_) {
        // Bytes already searched are skipped, so a long line arriving in pieces is not searched
        // from its start each time.
        const std::size_t from = std::max(start_, scanned_);
        const void* found = from < size_ ? std::memchr(data_ + from, '\n', size_ - from) : nullptr;
        if (!found) {
            scanned_ = size_;
            return std::nullopt;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data_);
        const std::size_t length = end - start_;
        if (length > maxLineBytes_) {
            failure_ = Failure::lineTooLong;
            return std::nullopt;
        }
        const std::string_view line(data_ + start_, length);
        start_ = scanned_ = end + 1;
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

void LineBuffer::compact() {
    if (failure_ || !data_) return;
    if (start_ > 0) {
        std::memmove(data_, data_ + start_, size_ - start_);
        size_ -= start_;
        scanned_ = scanned_ > start_ ? scanned_ - start_ : 0;
        start_ = 0;
    }
    // After the shift scanned_ counts the searched bytes of an unfinished line, so it alone can
    // show that the line is too long.
    if (scanned_ > maxLineBytes_) {
        failure_ = Failure::lineTooLong;
        return;
    }
    // Shrinks only well below the mapping's size, so a long line arriving
    // in pieces does not map and unmap the same pages over and over.
    if (capacity_ > chunkBytes && size_ < capacity_ / 4) {
        // A failed shrink is ignored, as the old mapping still stands. With 4096-byte pages,
        // 100000 bytes held in 1048576 shrink it to 200704.
        resize(std::max(chunkBytes, roundUpToPages(size_ * 2)));
    }
}

} // namespace vellquin
