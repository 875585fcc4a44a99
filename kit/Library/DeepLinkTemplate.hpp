#pragma once
// A link into an app with named blanks, each written as "{name}" in the
// address. Templates are never written to files; they travel inside other
// values (an edit request carries one).

#include "Library/IconOverride.hpp"

#include <optional>
#include <string>

namespace vellquin {

struct DeepLinkTemplate {
    std::string appName{};
    std::string bundleID{};
    std::string title{};
    std::string address{};
    // Absent for a complete link with nothing to fill in.
    std::optional<std::string> placeholder{};
    std::string suggestedName{};
    // Offered as a starting point of a new link.
    bool typed = false;
    std::optional<IconOverride> icon{};

    friend bool operator==(const DeepLinkTemplate&, const DeepLinkTemplate&) = default;
};

} // namespace vellquin
