/*
 * Pairs a bar's id with the name it is to get, with JSON both ways and equality over both fields.
 */
#pragma once
#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <string>
#include <tuple>

namespace vellquin {

// A bar to give a new name.
struct BarRename {
    ID<Bar> id;
    std::string name;

    BarRename() = default;
    BarRename(ID<Bar> id, std::string name) : id(id), name(std::move(name)) {}

    static BarRename fromJSON(const JSONReader& reader);
    Json toJSON() const;

    // The tuple holds references to the fields, so it must not outlive this object.
    auto hashedFields() const { return std::tie(id, name); }
    friend bool operator==(const BarRename&, const BarRename&) = default;
};

} // namespace vellquin
