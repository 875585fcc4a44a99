#pragma once
// An app that can open a folder in place of the file manager, with the
// section it is listed under.

#include "Support/Hashing.hpp"
#include "Support/RawValue.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <tuple>

namespace vellquin {

struct FolderOpener {
    enum class Kind { finder, terminal, editor, gitClient };

    std::string bundleID;
    // The name shown for the app.
    std::string name;
    Kind kind = Kind::finder;

    // The identity in lists.
    const std::string& id() const { return bundleID; }

    auto hashedFields() const { return std::tie(bundleID, name, kind); }
    friend bool operator==(const FolderOpener&, const FolderOpener&) = default;
};

template <>
struct RawValueCases<FolderOpener::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<std::pair<FolderOpener::Kind, std::string_view>, 4> cases{{
        {FolderOpener::Kind::finder, "finder"},
        {FolderOpener::Kind::terminal, "terminal"},
        {FolderOpener::Kind::editor, "editor"},
        {FolderOpener::Kind::gitClient, "gitClient"},
    }};
};

} // namespace vellquin
