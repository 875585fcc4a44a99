#pragma once
// The account a page browses with, as the chrome marks it: a known account,
// the default one, or private browsing.

#include "Library/Session.hpp"
#include "Library/URLTarget.hpp"

#include <optional>
#include <vector>

namespace vellquin {

struct BrowserAccount {
    enum class Kind { session, defaultAccount, privateBrowsing };
    Kind kind = Kind::defaultAccount;
    // Present for `session` only.
    std::optional<Session> session;

    // Private targets browse privately; a target without an account, or
    // whose account is not in the list, uses the default one; otherwise
    // the first listed account with its id.
    static BrowserAccount of(const URLTarget& target, const std::vector<Session>& sessions);

    friend bool operator==(const BrowserAccount&, const BrowserAccount&) = default;
};

} // namespace vellquin
