/*
 * Cuts a byte stream into lines held in one buffer. read() appends a chunk and take() is then
 * called until it returns nothing; start_ never passes scanned_, which read() relies on when it
 * shifts both.
 */
#include "LineReader.hpp"

#include <unistd.h>

#include <cerrno>

namespace vellquin {

bool LineReader::read() {
    if (ended_) return false;
    // What was handed out goes before more comes in.
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

std::optional<LineReader::Line> LineReader::take() {
    // The search resumes at scanned_, so a long line arriving in many chunks is not searched again
    // from its start.
    const std::size_t newline = buffer_.find('\n', scanned_);
    if (newline != std::string::npos) {
        Line line;
        // A '\r' counts towards the cap: with a cap of 10, ten characters and "\r\n" are too long.
        line.tooLong = dropping_ || newline - start_ > cap_;
        if (!line.tooLong) {
            line.bytes.assign(buffer_, start_, newline - start_);
            if (!line.bytes.empty() && line.bytes.back() == '\r') line.bytes.pop_back();
        }
        start_ = scanned_ = newline + 1;
        dropping_ = false;
        return line;
    }
    if (buffer_.size() - start_ > cap_) {
        // Too long already: keep nothing more of it than it takes to find its end.
        dropping_ = true;
        buffer_.clear();
        start_ = 0;
    }
    scanned_ = buffer_.size();
    // An over-long last line is still reported, though its buffer is empty.
    if (!ended_ || (buffer_.size() == start_ && !dropping_)) return std::nullopt;
    Line line;
    line.tooLong = dropping_;
    if (!dropping_) line.bytes.assign(buffer_, start_, std::string::npos);
    buffer_.clear();
    start_ = scanned_ = 0;
    dropping_ = false;
    return line;
}

} // namespace vellquin
