// Removals and moves keep the names they were first shown with.
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

namespace vellquin {

void Proposal::keepNames(const ProposalReview& review) {
    // The review holds one bar per proposed bar, in order, and its removals
    // after the proposed shortcuts.
    for (std::size_t b = 0; b < bars.size() && b < review.bars.size(); ++b) {
        ProposedBar& bar = bars[b];
        if (bar.removals.empty()) continue;
        for (const ItemReview& item : review.bars[b].items) {
            if (item.name.empty() || item.verdict.kind() != Verdict::Kind::removed) continue;
            bar.removalNames.try_emplace(item.id, item.name);
        }
    }
    for (const MoveReview& reviewed : review.moves) {
        if (reviewed.name.empty()) continue;
        for (ShortcutMove& move : moves) {
            if (move.id == reviewed.id && !move.name) move.name = reviewed.name;
        }
    }
}

} // namespace vellquin
