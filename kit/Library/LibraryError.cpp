/*
 * Turns the stored kind into a fixed string literal, so what() allocates nothing and cannot throw.
 */
#include "Library/LibraryError.hpp"

namespace vellquin {

const char* LibraryError::what() const noexcept {
    switch (kind_) {
    case Kind::unknownShortcut: return "unknownShortcut";
    case Kind::notAGroup: return "notAGroup";
    case Kind::duplicateID: return "duplicateID";
    }
    return "LibraryError";
}

} // namespace vellquin
