// vellquin-mcp's reader of the session bus's messages over arbitrary bytes:
// a size is either refused or covers at least the fixed header, and a
// header read from the bytes never claims more than they hold.
#include "SessionBus.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::size_t> whole = SessionBus::messageSize(bytes);
    if (whole && (*whole < 16 || *whole > SessionBus::maxMessageBytes)) abort();
    const std::optional<SessionBus::Header> header = SessionBus::header(bytes);
    if (header && (!whole || header->size != *whole || header->size > bytes.size())) abort();
    for (const SessionBus::Endpoint& endpoint : SessionBus::endpoints(bytes)) {
        if (endpoint.socketName.empty()) abort();
    }
    return 0;
}
