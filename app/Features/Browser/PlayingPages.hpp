#pragma once
// The shortcuts whose pages play media now: the panel browser hands in the
// set its poll finds, the menu bar marks their items. Main thread only.

#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Support/Observable.hpp"

#include <unordered_set>

namespace vellquin {

class PlayingPages {
public:
    const std::unordered_set<ID<Shortcut>>& ids() const { return ids_.value(); }
    // Tells observers only when the set differs.
    void update(std::unordered_set<ID<Shortcut>> ids) { ids_.set(std::move(ids)); }
    sigc::signal<void()>& changed() { return ids_.changed(); }

private:
    Observable<std::unordered_set<ID<Shortcut>>> ids_;
};

} // namespace vellquin
