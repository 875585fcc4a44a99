/*
 * Decides from the kind alone whether a verdict writes.
 */
#include "Proposal/Verdict.hpp"

namespace vellquin {

bool Verdict::writes() const {
    switch (kind_) {
    case Kind::added:
    case Kind::changed:
    case Kind::moved:
    case Kind::removed: return true;
    case Kind::unchanged:
    case Kind::needsAccess:
    case Kind::refused: return false;
    }
    // Reached only by a value outside the enum.
    return false;
}

} // namespace vellquin
