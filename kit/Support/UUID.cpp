/*
 * Makes, reads and writes UUIDs as 16 raw bytes in text order. parse() and writeText() mirror each
 * other, with dashes before bytes 4, 6, 8 and 10, so text that parses comes back the same except
 * for upper-case letters.
 */
#include "Support/UUID.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

namespace vellquin {

UUID UUID::random() {
    UUID u;
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the remainder until the array is full.
    while (filled < u.bytes.size()) {
        ssize_t n = getrandom(u.bytes.data() + filled, u.bytes.size() - filled, 0);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // No getrandom (very old kernels): the library's device source.
            std::random_device device;
            // Refills the whole array, including bytes getrandom had already delivered.
            for (auto& b : u.bytes) b = static_cast<std::uint8_t>(device());
            break;
        }
    }
    // The high half of byte 6 becomes version 4 and the top two bits of byte 8 become binary 10:
    // 0xAB turns into 0x4B, and 0xFF into 0xBF.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

namespace {
// Every byte's value as a hexadecimal digit, -1 for a byte that is none:
// a library file holds one id per shortcut, read with a lookup each.
constexpr std::array<std::int8_t, 256> uuidHexDigits = [] {
    std::array<std::int8_t, 256> table{};
    for (auto& value : table) value = -1;
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();
} // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return std::nullopt;
    }
    UUID u;
    std::size_t byte = 0;
    int invalid = 0;
    for (std::size_t i = 0; i < 36; i += 2) {
        // Steps over a dash, so pairs start at 0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24 and on to 34:
        // sixteen in all.
        if (i == 8 || i == 13 || i == 18 || i == 23) ++i;
        const int high = uuidHexDigits[static_cast<unsigned char>(text[i])];
        const int low = uuidHexDigits[static_cast<unsigned char>(text[i + 1])];
        // A non-digit is -1, whose sign bit survives each later OR, so one test after the loop
        // covers all 32 digits.
        invalid |= high | low;
        u.bytes[byte++] = static_cast<std::uint8_t>((high << 4) | (low & 15));
    }
    if (invalid < 0) return std::nullopt;
    return u;
}

// Writes exactly textLength characters and no terminating NUL; the caller provides the room.
void UUID::writeText(char* to) const {
    static const char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *to++ = '-';
        *to++ = hex[bytes[i] >> 4];
        *to++ = hex[bytes[i] & 15];
    }
}

std::string UUID::text() const {
    std::string out(textLength, '\0');
    writeText(out.data());
    return out;
}

std::string UUID::shortLowercase() const {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 4; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

} // namespace vellquin
