#pragma once
// The appearance preference: follow the desktop, or always light or dark.
// Stored as its raw text under "appearance".

#include "Support/RawValue.hpp"

#include <optional>
#include <string_view>

namespace vellquin {

enum class AppAppearance { system, light, dark };

template <>
struct RawValueCases<AppAppearance> {
    static constexpr std::string_view typeName = "AppAppearance";
    static constexpr std::array<std::pair<AppAppearance, std::string_view>, 3> cases{{
        {AppAppearance::system, "system"},
        {AppAppearance::light, "light"},
        {AppAppearance::dark, "dark"},
    }};
};

// The label of the Settings theme picker: "System", "Light", "Dark".
std::string_view displayName(AppAppearance appearance);

// Whether windows are forced dark (true) or light (false); none follows the
// desktop.
std::optional<bool> prefersDark(AppAppearance appearance);

} // namespace vellquin
