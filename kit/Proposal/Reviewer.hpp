#pragma once
// The steps of one review (Proposal::review): accounts, the proposed bars
// with their shortcuts, bar removals, renames and moves, each against the
// unchanged snapshot. Internal to the proposal code; callers use
// Proposal::review.

#include "Library/LibraryWalk.hpp"
#include "Proposal/LibrarySnapshot.hpp"
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace vellquin::Reviewing {

// A proposed account id matched by name, to the existing account's id.
using SessionMap = std::unordered_map<ID<Session>, ID<Session>>;

struct SessionStep {
    std::vector<SessionReview> reviews;
    SessionMap matched;
    // The snapshot's accounts with the proposal's new names, then the
    // accounts it adds; names accounts in difference rows.
    std::vector<Session> accounts;
};

SessionStep reviewSessions(const Proposal& proposal, const std::vector<Session>& existing);
std::vector<SessionReview> reviewSessionRemovals(const Proposal& proposal, const LibrarySnapshot& snapshot,
                                                 const std::vector<SessionReview>& already);
std::vector<BarRemovalReview> reviewBarRemovals(const Proposal& proposal, const LibrarySnapshot& snapshot);
std::vector<BarRenameReview> reviewBarRenames(const Proposal& proposal, const LibrarySnapshot& snapshot);
std::vector<MoveReview> reviewMoves(const Proposal& proposal, const LibrarySnapshot& snapshot);

// Reviews the proposed bars of one review.
class Reviewer {
public:
    struct NeedsAccess {
        std::string path;
    };
    // The library target applying would write, or the path out of reach.
    using Resolution = std::variant<Target, NeedsAccess>;

    Reviewer(const LibrarySnapshot& snapshot, SessionMap sessionMap, std::vector<Session> sessions,
             const Proposal::Reach& reach, const Proposal::BookmarkVerifier& verify);

    BarReview review(const ProposedBar& bar) const;

    // A proposed target (not a group) as the library would hold it;
    // existing is the target of the shortcut it changes, if any.
    Resolution resolve(const ProposedTarget& target, const Target* existing) const;

private:
    using Seen = std::unordered_set<ID<Shortcut>>;
    // The item of the shortcut, then those of its group members.
    // elsewhereOnBar: a group member whose id the bar holds outside the
    // members it is reviewed against.
    std::vector<ItemReview> review(const ProposedShortcut& proposed, const Shortcut* existing, const Library& library,
                                   int depth, Seen& seen, bool elsewhereOnBar) const;
    // proposedName: the name the proposal gave, kept when the id is gone.
    ItemReview removal(ID<Shortcut> id, const std::string& proposedName, const Library& library, Seen& seen) const;
    // The document's own bookmark, when it is one of ours and names itself.
    bool trusted(const Bookmark& bookmark) const;
    // An account of the library, or one the proposal adds or matches.
    bool knowsSession(ID<Session> id) const;

    const LibrarySnapshot& snapshot_;
    // Every lookup by id of a review, over the snapshot's libraries.
    mutable PreOrderFinder finder_;
    SessionMap sessionMap_;
    std::vector<Session> sessions_;
    const Proposal::Reach& reach_;
    const Proposal::BookmarkVerifier& verify_;
};

} // namespace vellquin::Reviewing
