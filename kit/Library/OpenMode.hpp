#pragma once
// Where a web target opens: through the system's browser, in the app's
// panel under the shortcut's icon, or in a browser window of the app. On
// its own an open mode reads strictly; a web target reads its own leniently.

#include "Support/RawValue.hpp"

#include <string_view>

namespace vellquin {

enum class OpenMode { system, popover, window };

template <>
struct RawValueCases<OpenMode> {
    static constexpr std::string_view typeName = "OpenMode";
    static constexpr std::array<std::pair<OpenMode, std::string_view>, 3> cases{{
        {OpenMode::system, "system"},
        {OpenMode::popover, "popover"},
        {OpenMode::window, "window"},
    }};
};

// The label of the choice in the editor and in reviews.
std::string_view title(OpenMode mode);

} // namespace vellquin
