#include "Features/Welcome/Welcome.hpp"

namespace vellquin {

std::optional<Welcome::Beat> Welcome::beatFromRaw(int raw) {
    for (Beat candidate : allBeats) {
        if (static_cast<int>(candidate) == raw) return candidate;
    }
    return std::nullopt;
}

void Welcome::advance() {
    switch (*beat) {
    case Beat::here: beat.set(Beat::kinds); break;
    case Beat::kinds: beat.set(Beat::keys); break;
    case Beat::keys: finished.set(true); break;
    }
}

void Welcome::back() {
    if (const std::optional<Aside>& open = *aside) {
        aside.set(open->kind == Aside::Kind::screens ? std::optional<Aside>(Aside::apps()) : std::nullopt);
        return;
    }
    switch (*beat) {
    case Beat::here: break;
    case Beat::kinds: beat.set(Beat::here); break;
    case Beat::keys: beat.set(Beat::kinds); break;
    }
}

void Welcome::skip() {
    aside.set(std::nullopt);
    finished.set(true);
}

void Welcome::restart() {
    // The side list closes first: a view redrawn on the change of step
    // never meets the first step with a list of the second still open.
    aside.set(std::nullopt);
    beat.set(Beat::here);
    heldTier.set(std::nullopt);
    heldOnce.set(false);
    pressedNumber.set(false);
    madeGroup.set(false);
    finished.set(false);
}

} // namespace vellquin
