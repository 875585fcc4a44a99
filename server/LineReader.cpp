#include "LineReader.hpp"

#include <unistd.h>

#include <cerrno>

namespace vellquin {

bool LineReader::fill() {
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

std::optional<LineReader::Line> LineReader::next() {
    bool dropping = false;
    for (;;) {
        std::size_t newline = buffer_.find('\n', scanned_);
        if (newline != std::string::npos) {
            Line line;
            line.tooLong = dropping || newline > cap_;
            if (!line.tooLong) {
                line.bytes.assign(buffer_, 0, newline);
                if (!line.bytes.empty() && line.bytes.back() == '\r') line.bytes.pop_back();
            }
            buffer_.erase(0, newline + 1);
            scanned_ = 0;
            return line;
        }
        if (buffer_.size() > cap_) {
            // Too long already: keep nothing more of it than it takes to find its end.
            dropping = true;
            buffer_.clear();
        }
        scanned_ = buffer_.size();
        if (ended_ || !fill()) {
            if (buffer_.empty() && !dropping) return std::nullopt;
            Line line;
            line.tooLong = dropping;
            if (!dropping) line.bytes = std::move(buffer_);
            buffer_.clear();
            scanned_ = 0;
            return line;
        }
    }
}

} // namespace vellquin
