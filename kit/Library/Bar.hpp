#pragma once
// One bar: a whole set of shortcuts shown and switched as one. Its
// shortcuts live in their own library file in the support folder.

#include "Library/ID.hpp"
#include "Support/JSONReader.hpp"

#include <string>
#include <string_view>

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

    friend bool operator==(const Bar&, const Bar&) = default;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::Bar> {
    std::size_t operator()(const vellquin::Bar& bar) const noexcept;
};
