#pragma once
// The content of one bar's library file: a schema version and the tree of
// the bar's shortcuts. A file from a newer build is refused rather than
// read in part and written back without what it did not understand.

#include "Library/Shortcut.hpp"
#include "Support/JSONReader.hpp"

#include <cstdint>
#include <vector>

namespace vellquin {

struct Library {
    std::int64_t schemaVersion = currentSchemaVersion;
    std::vector<Shortcut> shortcuts;

    static constexpr std::int64_t currentSchemaVersion = 1;

    Library() = default;
    Library(std::int64_t schemaVersion, std::vector<Shortcut> shortcuts)
        : schemaVersion(schemaVersion), shortcuts(std::move(shortcuts)) {}

    // Schema version 1 and no shortcuts.
    static Library empty() { return Library(); }

    static Library fromJSON(const JSONReader& reader);
    Json toJSON() const;

    friend bool operator==(const Library&, const Library&) = default;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::Library> {
    std::size_t operator()(const vellquin::Library& library) const noexcept;
};
