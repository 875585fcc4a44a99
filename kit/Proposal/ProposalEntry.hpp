#pragma once
// One reviewable entry of a proposal, as the review screen's check boxes
// name it: a proposed shortcut (with its removals), a move, a bar rename, a
// bar removal, or an account (added and removed alike).

#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Library/Session.hpp"
#include "Support/Hashing.hpp"
#include "Support/UUID.hpp"

#include <tuple>

namespace vellquin {

struct Shortcut;

class ProposalEntry {
public:
    enum class Kind { shortcut, move, barRename, barRemoval, session };

    static ProposalEntry shortcut(ID<Shortcut> id) { return ProposalEntry(Kind::shortcut, id.uuid); }
    static ProposalEntry move(ID<Shortcut> id) { return ProposalEntry(Kind::move, id.uuid); }
    static ProposalEntry barRename(ID<Bar> id) { return ProposalEntry(Kind::barRename, id.uuid); }
    static ProposalEntry barRemoval(ID<Bar> id) { return ProposalEntry(Kind::barRemoval, id.uuid); }
    static ProposalEntry session(ID<Session> id) { return ProposalEntry(Kind::session, id.uuid); }

    Kind kind() const { return kind_; }
    const UUID& uuid() const { return uuid_; }

    auto hashedFields() const { return std::make_tuple(kind(), uuid()); }
    friend bool operator==(const ProposalEntry&, const ProposalEntry&) = default;

private:
    ProposalEntry(Kind kind, const UUID& uuid) : kind_(kind), uuid_(uuid) {}
    Kind kind_;
    UUID uuid_;
};

} // namespace vellquin
