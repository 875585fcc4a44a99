/*
 * Turns the appearance preference into a picker label and into a forced dark or light, or neither.
 */
#include "Core/AppAppearance.hpp"

namespace vellquin {

std::string_view displayName(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system: return "System";
    case AppAppearance::light: return "Light";
    case AppAppearance::dark: return "Dark";
    }
    // Reached only by a value that is no enumerator; without a default case, compilers can warn of
    // a missing one.
    return "System";
}

std::optional<bool> prefersDark(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system: return std::nullopt;
    case AppAppearance::light: return false;
    case AppAppearance::dark: return true;
    }
    return std::nullopt;
}

} // namespace vellquin
