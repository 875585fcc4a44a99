/*
 * Maps each open mode to a string literal, so the returned view stays valid without a copy.
 */
#include "Library/OpenMode.hpp"

namespace vellquin {

std::string_view title(OpenMode mode) {
    switch (mode) {
    case OpenMode::system: return "In a browser";
    case OpenMode::popover: return "In a panel";
    case OpenMode::window: return "In a window";
    }
    return "";
}

} // namespace vellquin
