// Validation and repair of a library read back from its file.
#include "Library/Library.hpp"

#include "Library/LibraryWalk.hpp"

namespace vellquin {

namespace {

bool isDangling(const Shortcut& shortcut, const std::unordered_set<ID<Session>>& knownSessions) {
    const URLTarget* web = shortcut.target.urlTarget();
    return web && web->sessionID && !knownSessions.contains(*web->sessionID);
}

// The ids met are shared by the whole walk, and a group's own id goes in
// before its members are looked at, so the walk agrees with the
// validation's pre-order about which occurrence is the first.
std::vector<Shortcut> repaired(std::vector<Shortcut> list, std::unordered_set<ID<Shortcut>>& met,
                               const std::unordered_set<ID<Session>>& knownSessions) {
    std::vector<Shortcut> out;
    for (Shortcut& shortcut : list) {
        if (!met.insert(shortcut.id).second) continue;
        if (GroupTarget* group = shortcut.target.groupTarget()) {
            group->members = repaired(std::move(group->members), met, knownSessions);
        } else if (isDangling(shortcut, knownSessions)) {
            shortcut.target.urlTarget()->sessionID.reset();
        }
        out.push_back(std::move(shortcut));
    }
    return out;
}

} // namespace

std::vector<Violation> Library::validate(const std::unordered_set<ID<Session>>& knownSessions) const {
    std::vector<Violation> found;
    std::unordered_set<ID<Shortcut>> met;
    visitPreOrder(shortcuts, [&](const Shortcut& shortcut) {
        if (!met.insert(shortcut.id).second) found.push_back(Violation::duplicateShortcut(shortcut.id));
        if (isDangling(shortcut, knownSessions)) {
            found.push_back(Violation::danglingSession(*shortcut.target.urlTarget()->sessionID, shortcut.id));
        }
        return true;
    });
    return found;
}

std::vector<Violation> Library::repair(const std::unordered_set<ID<Session>>& knownSessions) {
    std::vector<Violation> found = validate(knownSessions);
    if (found.empty()) return found;
    std::unordered_set<ID<Shortcut>> met;
    shortcuts = repaired(std::move(shortcuts), met, knownSessions);
    return found;
}

} // namespace vellquin
