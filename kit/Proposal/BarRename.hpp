#pragma once
#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Support/JSONReader.hpp"

#include <string>

namespace vellquin {

// A bar to give a new name.
struct BarRename {
    ID<Bar> id;
    std::string name;

    BarRename() = default;
    BarRename(ID<Bar> id, std::string name) : id(id), name(std::move(name)) {}

    static BarRename fromJSON(const JSONReader& reader);
    Json toJSON() const;

    friend bool operator==(const BarRename&, const BarRename&) = default;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::BarRename> {
    std::size_t operator()(const vellquin::BarRename& rename) const noexcept;
};
