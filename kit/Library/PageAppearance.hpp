#pragma once
// The colour scheme a page is shown in: a per-page option and an app-wide
// default.

#include "Support/RawValue.hpp"

#include <string_view>

namespace vellquin {

enum class PageAppearance { system, light, dark, forcedDark };

template <>
struct RawValueCases<PageAppearance> {
    static constexpr std::string_view typeName = "PageAppearance";
    static constexpr std::array<std::pair<PageAppearance, std::string_view>, 4> cases{{
        {PageAppearance::system, "system"},
        {PageAppearance::light, "light"},
        {PageAppearance::dark, "dark"},
        {PageAppearance::forcedDark, "forcedDark"},
    }};
};

std::string_view title(PageAppearance appearance);
// forcedDark also darkens pages that have no dark scheme of their own.
constexpr bool isDarkForThePage(PageAppearance appearance) {
    return appearance == PageAppearance::dark || appearance == PageAppearance::forcedDark;
}

} // namespace vellquin
