#pragma once
// Run links of Apple Shortcuts: "shortcuts://run-shortcut?name=<name>", the
// form the catalogue and the assistant tools write. The opener runs such a
// link by name rather than handing it to the system (on Linux the runner
// reports that Apple Shortcuts are not available).

#include "Support/URL.hpp"

#include <optional>
#include <string>

namespace vellquin {

struct AppleShortcutLink {
    // The decoded name when the link is a run link: scheme "shortcuts" and
    // host "run-shortcut" (any case), no path but "/", and exactly one query
    // item, "name", with a non-empty value. A "+" stays a plus sign.
    static std::optional<std::string> name(const URL& url);
};

} // namespace vellquin
