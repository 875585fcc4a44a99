// The whole review of a proposal, step by step against one snapshot.
#include "Proposal/Proposal.hpp"
#include "Proposal/Reviewer.hpp"

namespace vellquin {

ProposalReview Proposal::review(const LibrarySnapshot& snapshot, const Reach& reach,
                                const BookmarkVerifier& verify) const {
    using namespace Reviewing;
    ProposalReview out;
    SessionStep accounts = reviewSessions(*this, snapshot.sessions);
    out.sessions = std::move(accounts.reviews);
    // Needs the account reviews already in out.sessions, so it runs after they are stored. The
    // result is appended in a separate step, which keeps the removed accounts behind the proposed
    // ones.
    auto removals = reviewSessionRemovals(*this, snapshot, out.sessions);
    out.sessions.insert(out.sessions.end(), removals.begin(), removals.end());

    Reviewer reviewer(snapshot, std::move(accounts.matched), std::move(accounts.accounts), reach, verify);
    out.bars.reserve(bars.size());
    // One review per proposed bar, in the same order, refused bars included: keepNames() pairs
    // bars[b] with review.bars[b] by index alone.
    for (const ProposedBar& bar : bars) out.bars.push_back(reviewer.review(bar));

    out.barRemovals = reviewBarRemovals(*this, snapshot);
    out.barRenames = reviewBarRenames(*this, snapshot);
    out.moves = reviewMoves(*this, snapshot);
    return out;
}

} // namespace vellquin
