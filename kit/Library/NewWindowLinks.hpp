#pragma once
// Where links and scripts that ask for a new window open: a per-page option
// and an app-wide default. allCases is the order Settings lists them in.

#include "Support/RawValue.hpp"

#include <string_view>

namespace vellquin {

enum class NewWindowLinks { thisPage, newWindow, browser };

template <>
struct RawValueCases<NewWindowLinks> {
    static constexpr std::string_view typeName = "NewWindowLinks";
    static constexpr std::array<std::pair<NewWindowLinks, std::string_view>, 3> cases{{
        {NewWindowLinks::thisPage, "thisPage"},
        {NewWindowLinks::newWindow, "newWindow"},
        {NewWindowLinks::browser, "browser"},
    }};
};

std::string_view title(NewWindowLinks links);

} // namespace vellquin
