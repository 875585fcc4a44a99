#pragma once
// Hashing a value by its fields: the one way hashes are combined here.
//
// A value type names the fields it is hashed by, in order, and std::hash
// does the rest:
//
//   auto hashedFields() const { return std::tie(id, name, file); }
//
// (std::make_tuple where a field is worked out). The fields are the ones
// operator== compares, so equal values hash equal. Only a type whose hash
// reads one alternative of several keeps a std::hash of its own, written
// with hashOf().

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vellquin {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

template <class T>
void hashField(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

// An absent value hashes apart from every present one.
template <class T>
void hashField(std::size_t& seed, const std::optional<T>& value) {
    hashCombine(seed, value.has_value() ? 1 : 0);
    if (value) hashField(seed, *value);
}

// The count, then each element in order.
template <class T>
void hashField(std::size_t& seed, const std::vector<T>& values) {
    hashCombine(seed, values.size());
    for (const T& value : values) hashField(seed, value);
}

template <class Key, class Value>
void hashField(std::size_t& seed, const std::map<Key, Value>& entries) {
    hashCombine(seed, entries.size());
    for (const auto& entry : entries) {
        hashField(seed, entry.first);
        hashField(seed, entry.second);
    }
}

// The fields' hashes folded in order, from a seed of 0.
template <class... Fields>
std::size_t hashOf(const Fields&... fields) {
    std::size_t seed = 0;
    (hashField(seed, fields), ...);
    return seed;
}

template <class T>
concept HashedByFields = requires(const T& value) { value.hashedFields(); };

} // namespace vellquin

template <vellquin::HashedByFields T>
struct std::hash<T> {
    std::size_t operator()(const T& value) const noexcept {
        return std::apply([](const auto&... fields) { return vellquin::hashOf(fields...); }, value.hashedFields());
    }
};
