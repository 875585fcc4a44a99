#include "Proposal/Verdict.hpp"

#include "Support/Hashing.hpp"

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
    return false;
}

} // namespace vellquin

std::size_t std::hash<vellquin::Verdict>::operator()(const vellquin::Verdict& verdict) const noexcept {
    std::size_t seed = static_cast<std::size_t>(verdict.kind());
    vellquin::hashField(seed, verdict.path());
    vellquin::hashField(seed, verdict.refusal());
    return seed;
}
