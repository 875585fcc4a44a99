#pragma once
// One bar: a whole set of shortcuts shown and switched as one. Its
// shortcuts live in their own library file in the support folder.

#include "Library/ID.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <string>
#include <string_view>
#include <tuple>

namespace vellquin {

struct Bar {
    ID<Bar> id;
    std::string name;
    // The library file's name inside the support folder.
    std::string file;

    // The library file of the first bar.
    static constexpr std::string_view defaultFileName = "library.json";

    Bar() = default;
    Bar(ID<Bar> id, std::string name, std::string file) : id(id), name(std::move(name)), file(std::move(file)) {}

    static Bar fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(id, name, file); }
    friend bool operator==(const Bar&, const Bar&) = default;
};

} // namespace vellquin
