#pragma once
// The app an app shortcut opens, as a person is shown it: by the name the
// desktop gives its entry (for a stored id of another system's, the entry
// that opens in its place, such as the desktop's mail handler), with where
// that entry lies. The stored id stays as it is. Looks at desktop entries:
// once per id where many lines ask.

#include "Library/AppTarget.hpp"

#include <optional>
#include <string>

namespace vellquin {

struct AppTargetName {
    // Absent when no app here answers to the target.
    std::optional<std::string> name;
    // The entry's file, else the stored path or id.
    std::string where;

    static AppTargetName of(const AppTarget& app);
    // The name, else a plain sentence that none is installed.
    std::string shown() const;
};

} // namespace vellquin
