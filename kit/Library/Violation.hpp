#pragma once
// One fault found in a library read back from its file: a shortcut whose id
// was already met earlier in pre-order, or a web target whose account is
// not among the known ones.

#include "Library/ID.hpp"
#include "Library/Session.hpp"
#include "Support/Hashing.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace vellquin {

struct Shortcut;

class Violation {
public:
    enum class Kind { duplicateShortcut, danglingSession };

    static Violation duplicateShortcut(ID<Shortcut> shortcutID);
    static Violation danglingSession(ID<Session> sessionID, ID<Shortcut> onShortcut);

    Kind kind() const { return kind_; }
    // The repeated shortcut, or the one that carries the unknown account.
    ID<Shortcut> shortcutID() const { return shortcutID_; }
    // The unknown account; absent for a duplicate.
    std::optional<ID<Session>> sessionID() const { return sessionID_; }

    // What the library store logs for the repair, ids in upper case:
    // "duplicate shortcut <id>", "session <id> on shortcut <id> does not exist".
    std::string description() const;

    auto hashedFields() const { return std::make_tuple(kind(), sessionID(), shortcutID()); }
    friend bool operator==(const Violation&, const Violation&) = default;

private:
    Violation(Kind kind, std::optional<ID<Session>> sessionID, ID<Shortcut> shortcutID)
        : kind_(kind), sessionID_(sessionID), shortcutID_(shortcutID) {}
    Kind kind_;
    std::optional<ID<Session>> sessionID_;
    ID<Shortcut> shortcutID_;
};

} // namespace vellquin
