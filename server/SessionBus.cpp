/*
 * Builds and reads D-Bus messages by hand and runs one exchange with the bus to get a service
 * started. startService walks the sockets that endpoints finds in the address, logs in on the
 * first that connects, and sends two calls built by methodCall in one go. Incoming bytes pile up
 * in one buffer: messageSize tells from the first 16 how many to wait for, header then reads that
 * message, and it is dropped from the front until the reply to the second call turns up. One Until
 * is passed to each wait, so they share a deadline.
 */
#include "SessionBus.hpp"

#include "Support/FileDescriptor.hpp"
#include "Support/PercentEncoding.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace vellquin::SessionBus {

namespace {

constexpr std::string_view busName = "org.freedesktop.DBus";
constexpr std::string_view busPath = "/org/freedesktop/DBus";

enum FieldCode : unsigned char { path = 1, interface = 2, member = 3, replySerial = 5, destination = 6, signature = 8 };

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes percent-escapes: "%2f" gives 2 * 16 + 15 = 47, a slash. An escape cut short, as in "%2",
// or one with a non-hex digit makes the whole value unreadable.
std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) return std::nullopt;
        const int high = hexValue(value[i + 1]);
        const int low = hexValue(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Alignment counts from the start of out, so out has to begin where the message does or at a
// multiple of 8 within it.
void pad(std::string& out, std::size_t alignment) {
    while (out.size() % alignment != 0) out += '\0';
}

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void putString(std::string& out, std::string_view text) {
    pad(out, 4);
    put32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
    out += '\0';
}

// Appends one header field: its code, then a variant, which is a one-letter signature and the
// value. A 'g' value has a one-byte length and no alignment, unlike what putString writes.
void putField(std::string& out, FieldCode code, char type, std::string_view value) {
    pad(out, 8);
    out += static_cast<char>(code);
    out += '\1';
    out += type;
    out += '\0';
    if (type == 'g') {
        out += static_cast<char>(value.size());
        out += value;
        out += '\0';
    } else {
        putString(out, value);
    }
}

// Reads a message's numbers in the byte order its first byte names.
struct Reader {
    std::string_view bytes;
    bool bigEndian = false;
    std::size_t at = 0;

    // Rounds at up to the alignment; it may pass end, and a caller must then stop, since end - at
    // would wrap around.
    bool align(std::size_t alignment, std::size_t end) {
        at = (at + alignment - 1) / alignment * alignment;
        return at <= end;
    }
    std::optional<std::uint32_t> u32(std::size_t end) {
        if (!align(4, end) || end - at < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // The most significant byte is taken first: index 0 for big-endian, index 3 for
            // little-endian, so 02 00 00 00 from an 'l' message gives 2.
            const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(bigEndian ? i : 3 - i)]);
            value = (value << 8) | byte;
        }
        at += 4;
        return value;
    }
    // A string, object path or signature with its closing nul.
    bool skipText(std::size_t length, std::size_t end) {
        if (end - at < length + 1 || bytes[at + length] != '\0') return false;
        at += length + 1;
        return true;
    }
};

std::optional<Reader> start(std::string_view bytes) {
    if (bytes.size() < 16 || bytes[3] != '\1') return std::nullopt;
    if (bytes[0] != 'l' && bytes[0] != 'B') return std::nullopt;
    return Reader{bytes, bytes[0] == 'B', 0};
}

} // namespace

std::vector<Endpoint> endpoints(std::string_view address) {
    std::vector<Endpoint> out;
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        std::string_view entry = address.substr(0, semicolon);
        address = semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
        if (!entry.starts_with("unix:")) continue;
        entry.remove_prefix(5);
        // The first path or abstract key wins and other keys are passed over:
        // "unix:path=/a%2fb,guid=12" gives "/a/b".
        std::optional<Endpoint> found;
        bool readable = true;
        while (!entry.empty()) {
            const std::size_t comma = entry.find(',');
            const std::string_view pair = entry.substr(0, comma);
            entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) {
                // One bad pair drops the entry, even when an earlier pair already gave a socket
                // name.
                readable = false;
                break;
            }
            const std::string_view key = pair.substr(0, equals);
            std::optional<std::string> value = unescape(pair.substr(equals + 1));
            if (!value) {
                readable = false;
                break;
            }
            // A nul in the value is refused because a leading one marks an abstract name: a path
            // must not turn into the other kind.
            if ((key == "path" || key == "abstract") && !found && !value->empty() &&
                value->find('\0') == std::string::npos) {
                found = Endpoint{key == "path" ? *value : std::string(1, '\0') + *value};
            }
        }
        if (readable && found) out.push_back(std::move(*found));
    }
    return out;
}

// The bytes D-Bus leaves unescaped in an address value.
std::string escape(std::string_view value) {
    return PercentEncoding::encodeASCII(value, "-_/.\\*");
}

std::string methodCall(std::uint32_t serial, std::string_view name, std::string_view bodySignature,
                       std::string_view body) {
    std::string out = {'l', '\1', '\0', '\1'};
    put32(out, static_cast<std::uint32_t>(body.size()));
    put32(out, serial);
    put32(out, 0);
    putField(out, path, 'o', busPath);
    putField(out, interface, 's', busName);
    putField(out, member, 's', name);
    putField(out, destination, 's', busName);
    if (!bodySignature.empty()) putField(out, signature, 'g', bodySignature);
    // The length leaves out the padding before the body. Hello's fields end at byte 125, so 109 is
    // stored, and padding to 128 puts the body on the 8-byte boundary it needs.
    const auto fieldBytes = static_cast<std::uint32_t>(out.size() - 16);
    for (int i = 0; i < 4; ++i) out[12 + static_cast<std::size_t>(i)] = static_cast<char>((fieldBytes >> (8 * i)) & 0xFF);
    pad(out, 8);
    out += body;
    return out;
}

std::optional<std::size_t> messageSize(std::string_view bytes) {
    std::optional<Reader> reader = start(bytes);
    if (!reader) return std::nullopt;
    reader->at = 4;
    const std::optional<std::uint32_t> bodyBytes = reader->u32(16);
    reader->at = 12;
    const std::optional<std::uint32_t> fieldBytes = reader->u32(16);
    if (!bodyBytes || !fieldBytes) return std::nullopt;
    // Summed in 64 bits so that two large 32-bit lengths cannot wrap to a small total. With 109
    // bytes of fields, (16 + 109 + 7) / 8 * 8 = 128.
    const std::uint64_t headerEnd = (16 + std::uint64_t{*fieldBytes} + 7) / 8 * 8;
    const std::uint64_t total = headerEnd + *bodyBytes;
    if (total > maxMessageBytes) return std::nullopt;
    return static_cast<std::size_t>(total);
}

std::optional<Header> header(std::string_view bytes) {
    const std::optional<std::size_t> size = messageSize(bytes);
    if (!size || bytes.size() < *size) return std::nullopt;
    // messageSize has read the same start and lengths, so neither dereference below can be empty,
    // and end lies within the size checked above.
    Reader reader = *start(bytes);
    reader.at = 12;
    const std::size_t end = 16 + *reader.u32(16);
    Header out;
    out.type = static_cast<unsigned char>(bytes[1]);
    out.size = *size;
    reader.at = 16;
    // Fields start on 8-byte boundaries. Rounding up after the last one can pass end, which
    // finishes the loop just as reaching it does.
    while (reader.align(8, end) && reader.at < end) {
        const auto code = static_cast<unsigned char>(bytes[reader.at++]);
        if (reader.at >= end) return std::nullopt;
        const auto signatureLength = static_cast<unsigned char>(bytes[reader.at++]);
        if (signatureLength != 1 || end - reader.at < 2 || bytes[reader.at + 1] != '\0') return std::nullopt;
        const char type = bytes[reader.at];
        reader.at += 2;
        switch (type) {
        case 'u': {
            std::optional<std::uint32_t> value = reader.u32(end);
            if (!value) return std::nullopt;
            if (code == replySerial) out.replySerial = *value;
            break;
        }
        case 's':
        case 'o': {
            std::optional<std::uint32_t> length = reader.u32(end);
            if (!length || !reader.skipText(*length, end)) return std::nullopt;
            break;
        }
        case 'g': {
            if (reader.at >= end) return std::nullopt;
            const auto length = static_cast<unsigned char>(bytes[reader.at++]);
            if (!reader.skipText(length, end)) return std::nullopt;
            break;
        }
        // The length of a value of another type is unknown here, so the fields after it could not
        // be found.
        default: return std::nullopt;
        }
    }
    return out;
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait may last: until the deadline, or until the cancel
// descriptor (-1: none) reads, which sets *cancelled.
struct Until {
    Clock::time_point deadline;
    int cancel = -1;
    bool* cancelled = nullptr;
};

// Waits for the socket; false when the deadline passed or the wait was
// cancelled.
bool wait(int fd, short events, const Until& deadline) {
    // The time left is worked out anew on each pass, so signals cannot stretch the wait; under a
    // millisecond counts as none.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline.deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entries[2] = {{fd, events, 0}, {deadline.cancel, POLLIN, 0}};
        const int ready = poll(entries, 2, static_cast<int>(left));
        // Looked at before the socket, so a cancel wins when both are ready. *cancelled is only
        // ever set here, so the caller has to clear it beforehand.
        if (ready > 0 && entries[1].revents != 0) {
            if (deadline.cancelled) *deadline.cancelled = true;
            return false;
        }
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool sendAll(int fd, std::string_view bytes, const Until& deadline) {
    while (!bytes.empty()) {
        if (!wait(fd, POLLOUT, deadline)) return false;
        // MSG_DONTWAIT returns to the timed wait instead of blocking past the deadline, and
        // MSG_NOSIGNAL turns a closed peer into an error rather than a SIGPIPE that could end the
        // process.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Appends what the socket has to buffer; false at its end, an error or the deadline.
bool receive(int fd, std::string& buffer, const Until& deadline) {
    for (;;) {
        if (!wait(fd, POLLIN, deadline)) return false;
        char chunk[4096];
        const ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

// A connected socket, or -1.
int connectTo(const Endpoint& endpoint) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const bool abstract = endpoint.socketName.front() == '\0';
    // A path needs room for its closing nul; an abstract name has none.
    if (endpoint.socketName.size() + (abstract ? 0 : 1) > sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, endpoint.socketName.data(), endpoint.socketName.size());
    // For an abstract name, the bytes counted here are the name, so trailing zeros would make it a
    // different one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + endpoint.socketName.size() +
                                               (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool startService(std::string_view address, std::string_view name, uid_t uid, std::chrono::milliseconds timeout,
                  int cancel, bool* cancelled) {
    const Until deadline{Clock::now() + timeout, cancel, cancelled};
    for (const Endpoint& endpoint : endpoints(address)) {
        FileDescriptor fd(connectTo(endpoint));
        // Only a failed connect moves on to the next endpoint; after that, a failure ends the
        // whole attempt.
        if (!fd) continue;

        // EXTERNAL names the uid as its decimal digits, each byte in hex.
        std::string hexUID;
        // uid 1000 becomes 31303030, since the digit 1 is 0x31 and 0 is 0x30.
        for (char digit : std::to_string(uid)) {
            hexUID += "0123456789abcdef"[static_cast<unsigned char>(digit) >> 4];
            hexUID += "0123456789abcdef"[static_cast<unsigned char>(digit) & 15];
        }
        // The protocol wants one nul byte ahead of the first command.
        if (!sendAll(fd.get(), std::string(1, '\0') + "AUTH EXTERNAL " + hexUID + "\r\n", deadline)) return false;
        std::string line;
        while (line.find("\r\n") == std::string::npos) {
            if (line.size() > 512 || !receive(fd.get(), line, deadline)) return false;
        }
        if (!line.starts_with("OK ")) return false;
        // Bytes after the line belong to the message stream and become the start of buffer below.
        line.erase(0, line.find("\r\n") + 2);

        // Marshalled to "su": the name, then flags, which are 0. Padding worked out from the
        // body's own start holds in the message, as methodCall places the body at a multiple of 8.
        std::string body;
        putString(body, name);
        pad(body, 4);
        put32(body, 0);
        constexpr std::uint32_t startSerial = 2;
        const std::string request = "BEGIN\r\n" + methodCall(1, "Hello", "", "") +
                                    methodCall(startSerial, "StartServiceByName", "su", body);
        if (!sendAll(fd.get(), request, deadline)) return false;

        // The bus answers Hello, may send signals, then answers the call.
        std::string buffer = std::move(line);
        for (;;) {
            while (buffer.size() < 16) {
                if (!receive(fd.get(), buffer, deadline)) return false;
            }
            const std::optional<std::size_t> size = messageSize(buffer);
            if (!size) return false;
            while (buffer.size() < *size) {
                if (!receive(fd.get(), buffer, deadline)) return false;
            }
            const std::optional<Header> read = header(std::string_view(buffer).substr(0, *size));
            if (!read) return false;
            // The serial tells this reply from Hello's, which answers serial 1; a message without
            // a reply serial does not match.
            const bool answer = read->replySerial == startSerial &&
                                (read->type == static_cast<int>(Header::Type::methodReturn) ||
                                 read->type == static_cast<int>(Header::Type::error));
            if (answer) return read->type == static_cast<int>(Header::Type::methodReturn);
            buffer.erase(0, *size);
        }
    }
    return false;
}

} // namespace vellquin::SessionBus
