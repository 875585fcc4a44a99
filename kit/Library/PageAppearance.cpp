/*
 * Turns an appearance into its label; the views point at string literals, so callers may keep them
 * without copying.
 */
#include "Library/PageAppearance.hpp"

namespace vellquin {

std::string_view title(PageAppearance appearance) {
    switch (appearance) {
    case PageAppearance::system: return "System";
    case PageAppearance::light: return "Light";
    case PageAppearance::dark: return "Dark";
    case PageAppearance::forcedDark: return "Dark, even where the site has none";
    }
    return {};
}

} // namespace vellquin
