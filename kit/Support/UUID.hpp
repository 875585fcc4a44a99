#pragma once
// A 128-bit UUID. Its text is the standard 8-4-4-4-12 form in upper case;
// parsing takes that form with hexadecimal letters in either case.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random (version 4) UUID from the kernel's generator.
    static UUID random();
    static std::optional<UUID> parse(std::string_view text);
    std::string text() const;
    // The text's length, and the text written to `to` without a string
    // made for it (writers of long answers put thousands of ids).
    static constexpr std::size_t textLength = 36;
    void writeText(char* to) const;
    // The first eight hexadecimal digits in lower case.
    std::string shortLowercase() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::UUID> {
    std::size_t operator()(const vellquin::UUID& u) const noexcept {
        std::uint64_t a = 0, b = 0;
        for (int i = 0; i < 8; ++i) a = (a << 8) | u.bytes[i];
        for (int i = 8; i < 16; ++i) b = (b << 8) | u.bytes[i];
        return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};
