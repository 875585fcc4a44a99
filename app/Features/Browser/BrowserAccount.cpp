/*
 * Picks the account for a target, testing privacy before the account id, so a private target with
 * an id stays private.
 */
#include "Features/Browser/BrowserAccount.hpp"

namespace vellquin {

BrowserAccount BrowserAccount::of(const URLTarget& target, const std::vector<Session>& sessions) {
    if (target.isPrivate) return {Kind::privateBrowsing, std::nullopt};
    if (!target.sessionID) return {};
    for (const Session& session : sessions) {
        if (session.id == *target.sessionID) return {Kind::session, session};
    }
    return {};
}

} // namespace vellquin
