#pragma once
// Reads standard input one line at a time with a size cap. A line longer
// than the cap is not kept: its bytes are dropped as they arrive, up to its
// newline, and it is reported as too long, so memory stays bounded.
//
// read() takes what the descriptor has in one read, so a caller that polls
// it never blocks; take() hands out the whole lines read so far.

#include <cstddef>
#include <optional>
#include <string>

namespace vellquin {

class LineReader {
public:
    struct Line {
        // Without its line end ("\n" or "\r\n").
        std::string bytes;
        bool tooLong = false;
    };

    LineReader(int fd, std::size_t cap) : fd_(fd), cap_(cap) {}

    // One read of the descriptor; false at the end of input (or an error),
    // after which take() hands out what is left.
    bool read();

    // The next whole line read so far; at the end of input a last line
    // without a newline too. Nothing when no line is complete.
    std::optional<Line> take();

private:
    int fd_;
    std::size_t cap_;
    std::string buffer_;
    // Bytes of buffer_ already handed out, and already looked through for
    // a newline.
    std::size_t start_ = 0;
    std::size_t scanned_ = 0;
    // The line being read is over the cap: its bytes are dropped.
    bool dropping_ = false;
    bool ended_ = false;
};

} // namespace vellquin
