#pragma once
// Folds hashes of a value's fields, in order, into one.

#include <cstddef>
#include <functional>
#include <optional>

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

} // namespace vellquin
