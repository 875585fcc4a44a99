#pragma once
// One labelled difference of a changed shortcut, as shown to the person:
// the label ("Name", "Opens") is its identity within one item.

#include "Support/Hashing.hpp"

#include <string>

namespace vellquin {

struct FieldChange {
    std::string field;
    std::string from;
    std::string to;

    friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::FieldChange> {
    std::size_t operator()(const vellquin::FieldChange& change) const noexcept {
        std::size_t seed = 0;
        vellquin::hashField(seed, change.field);
        vellquin::hashField(seed, change.from);
        vellquin::hashField(seed, change.to);
        return seed;
    }
};
