/*
 * Gives each choice its label as a string literal, and an empty view for a value outside the enum.
 */
#include "Library/NewWindowLinks.hpp"

namespace vellquin {

std::string_view title(NewWindowLinks links) {
    switch (links) {
    case NewWindowLinks::thisPage: return "In the same page";
    case NewWindowLinks::newWindow: return "In a new window";
    case NewWindowLinks::browser: return "In your browser";
    }
    return {};
}

} // namespace vellquin
