#pragma once
// Reads standard input one line at a time with a size cap. A line longer
// than the cap is not kept: its bytes are dropped as they arrive, up to its
// newline, and it is reported as too long, so memory stays bounded.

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

    // The next line; nothing at the end of input. A last line without a
    // newline still counts.
    std::optional<Line> next();

private:
    bool fill();

    int fd_;
    std::size_t cap_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    bool ended_ = false;
};

} // namespace vellquin
