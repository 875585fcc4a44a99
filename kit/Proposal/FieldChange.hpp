#pragma once
// One labelled difference of a changed shortcut, as shown to the person:
// the label ("Name", "Opens") is its identity within one item.

#include "Support/Hashing.hpp"

#include <string>
#include <tuple>

namespace vellquin {

struct FieldChange {
    std::string field;
    std::string from;
    std::string to;

    auto hashedFields() const { return std::tie(field, from, to); }
    friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

} // namespace vellquin
