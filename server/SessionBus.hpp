#pragma once
// Just enough of the D-Bus wire protocol to ask the session bus to start a
// service: vellquin-mcp starts for every conversation, and GIO's client
// (with GObject and its type system) costs more at start than the rest of
// the program. One blocking connection: EXTERNAL authentication, Hello, one
// method call, and its reply read back by serial; every message from the
// bus is checked against its declared sizes and a size cap before use.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::SessionBus {

// A socket a bus address names: a path, or an abstract name ('\0' first).
struct Endpoint {
    std::string socketName;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The unix endpoints of an address such as "unix:path=/run/user/1000/bus"
// in the order given; other transports, and entries that do not read, are
// skipped. Values are percent-unescaped.
std::vector<Endpoint> endpoints(std::string_view address);

// A value escaped for an address: bytes outside [-0-9A-Za-z_/.\*] as %XX.
std::string escape(std::string_view value);

// A method call to the bus itself (org.freedesktop.DBus), little-endian.
// body is already marshalled to signature; both may be empty.
std::string methodCall(std::uint32_t serial, std::string_view member, std::string_view signature,
                       std::string_view body);

// A message's header as far as a caller waiting for a reply needs it.
struct Header {
    enum class Type { methodCall = 1, methodReturn = 2, error = 3, signal = 4 };
    int type = 0;
    std::optional<std::uint32_t> replySerial;
    // The whole message's size: header, padding and body.
    std::size_t size = 0;
};

inline constexpr std::size_t maxMessageBytes = 1 << 20;

// How many bytes the message starting at bytes needs in all, once its first
// 16 are there; nothing when they do not read or exceed maxMessageBytes.
std::optional<std::size_t> messageSize(std::string_view bytes);
// The header of the one whole message in bytes; nothing when it does not read.
std::optional<Header> header(std::string_view bytes);

// Asks the bus at address to start the named service and waits for its
// answer, at most timeout in all, and only until cancel (a descriptor, or
// -1 for none) reads; then *cancelled is set. True only when the bus
// answered with a reply (started, or already running).
bool startService(std::string_view address, std::string_view name, uid_t uid, std::chrono::milliseconds timeout,
                  int cancel = -1, bool* cancelled = nullptr);

} // namespace vellquin::SessionBus
