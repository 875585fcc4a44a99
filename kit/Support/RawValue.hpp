#pragma once
// Enumerations that are stored and sent as a raw text ("dark", "newWindow").
// An enumeration opts in by specialising RawValueCases with its cases, in
// declaration order, and their texts; it then gets allCases<E>(),
// rawValue(e), fromRawValue<E>(text) and a JSON form as a string. A text
// that is no case is no value: fromRawValue gives nothing and the JSON
// reader fails with dataCorrupted.

#include "Support/JSONReader.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellquin {

// Specialised per enumeration:
//   static constexpr std::string_view typeName = "PageAppearance";
//   static constexpr std::array<std::pair<E, std::string_view>, N> cases = {...};
template <class E>
struct RawValueCases;

template <class E>
concept RawValueEnum = requires {
    RawValueCases<E>::cases;
    RawValueCases<E>::typeName;
};

template <RawValueEnum E>
constexpr auto allCases() {
    constexpr auto& cases = RawValueCases<E>::cases;
    std::array<E, cases.size()> out{};
    for (std::size_t i = 0; i < cases.size(); ++i) out[i] = cases[i].first;
    return out;
}

template <RawValueEnum E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [c, text] : RawValueCases<E>::cases)
        if (c == value) return text;
    return {};
}

// Exact match, case included.
template <RawValueEnum E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& [c, raw] : RawValueCases<E>::cases)
        if (raw == text) return c;
    return std::nullopt;
}

template <class E>
    requires RawValueEnum<E>
struct JSONCoding<E, void> {
    static E read(const JSONReader& reader) {
        std::string text = reader.string();
        if (auto value = fromRawValue<E>(text)) return *value;
        std::vector<std::string> allowed;
        for (const auto& [value, raw] : RawValueCases<E>::cases) allowed.emplace_back(raw);
        throw DecodingError::notOneOf(reader.path(), text, std::move(allowed),
                                      "Cannot initialize " + std::string(RawValueCases<E>::typeName) +
                                          " from invalid String value " + text);
    }
    static Json write(E value) { return std::string(rawValue(value)); }
};

} // namespace vellquin
