// The assistant socket's line buffer over arbitrary bytes arriving in
// pieces: the lines it gives, and where it fails, are those of splitting the
// whole input at byte 10, skipping empty lines and stopping at the first
// line (finished or not) over the cap. The budget holds what the mapping
// holds, and nothing once released. The first byte sets the cap, the
// second the size of the pieces.
#include "Tools/Protocol/LineBuffer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::size_t cap = std::size_t{1} + data[0] * 1024u;
    const std::size_t piece = std::size_t{1} + data[1] * 97u;
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

    std::vector<std::string_view> expected;
    bool expectFailure = false;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\n', start);
        const std::size_t length = (end == std::string_view::npos ? input.size() : end) - start;
        if (length > cap) {
            expectFailure = true;
            break;
        }
        if (end == std::string_view::npos) break;
        if (length > 0) expected.push_back(input.substr(start, length));
        start = end + 1;
    }

    ByteBudget budget(std::size_t{64} << 20);
    std::vector<std::string> lines;
    {
        LineBuffer buffer(cap, budget);
        for (std::size_t at = 0; at < input.size() && !buffer.failure();) {
            std::span<char> room = buffer.room();
            if (room.empty()) break;
            const std::size_t n = std::min({room.size(), piece, input.size() - at});
            std::memcpy(room.data(), input.data() + at, n);
            buffer.commit(n);
            at += n;
            while (std::optional<std::string_view> line = buffer.nextLine()) lines.emplace_back(*line);
            buffer.compact();
            if (budget.held() != buffer.capacity()) abort();
        }
        if (buffer.failure().has_value() != expectFailure) abort();
        if (buffer.failure() && *buffer.failure() != LineBuffer::Failure::lineTooLong) abort();
    }
    if (budget.held() != 0) abort();
    if (lines.size() != expected.size() || !std::equal(lines.begin(), lines.end(), expected.begin())) abort();
    return 0;
}
