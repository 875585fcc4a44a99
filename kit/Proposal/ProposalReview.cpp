/*
 * Answers questions about a finished review by walking its records afresh on each call; nothing is
 * cached, so the answers follow any edit of the public fields. hasWork() asks the verdicts of each
 * record list and leaves bars to BarReview::writes(), while the listing methods hand out copies in
 * record order.
 */
#include "Proposal/ProposalReview.hpp"

namespace vellquin {

bool BarReview::writes() const {
    if (refusal) return false;
    for (const ItemReview& item : items) {
        // Members are written only as part of their group.
        if (item.depth == 0 && item.verdict.writes()) return true;
    }
    // Reached when no top-level item writes. A new bar with an empty list still counts as work,
    // but a new bar whose items were all refused does not.
    return isNew && items.empty();
}

bool ProposalReview::hasWork() const {
    for (const SessionReview& review : sessions) {
        if (review.verdict.writes()) return true;
    }
    for (const BarReview& review : bars) {
        if (review.writes()) return true;
    }
    for (const BarRemovalReview& review : barRemovals) {
        if (review.verdict.writes()) return true;
    }
    for (const BarRenameReview& review : barRenames) {
        if (review.verdict.writes()) return true;
    }
    for (const MoveReview& review : moves) {
        if (review.verdict.writes()) return true;
    }
    return false;
}

std::vector<ItemReview> ProposalReview::items() const {
    std::vector<ItemReview> out;
    for (const BarReview& bar : bars) out.insert(out.end(), bar.items.begin(), bar.items.end());
    return out;
}

std::size_t ProposalReview::count(Verdict::Kind kind) const {
    std::size_t n = 0;
    for (const BarReview& bar : bars) {
        // Depth is ignored here, unlike in BarReview::writes(): a group and its two members, all
        // of the kind asked for, count as 3.
        for (const ItemReview& item : bar.items) n += item.verdict.kind() == kind ? 1 : 0;
    }
    return n;
}

std::vector<Session> ProposalReview::sessionsToWrite() const {
    std::vector<Session> out;
    for (const SessionReview& review : sessions) {
        auto kind = review.verdict.kind();
        // Testing verdict.writes() would be too wide, since it also holds for removed, and those
        // accounts go out through sessionsToRemove().
        if (kind == SessionReview::Verdict::Kind::added || kind == SessionReview::Verdict::Kind::renamed) {
            out.push_back(review.session);
        }
    }
    return out;
}

std::vector<ID<Session>> ProposalReview::sessionsToRemove() const {
    std::vector<ID<Session>> out;
    for (const SessionReview& review : sessions) {
        if (review.verdict.isRemoval()) out.push_back(review.session.id);
    }
    return out;
}

} // namespace vellquin
