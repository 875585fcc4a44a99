/*
 * Counts a review in one pass, then lets those counts follow a single item leaving or returning
 * without another pass. A full count walks the bars with their items, then the removals, renames,
 * moves and accounts. The single-item step sorts an item by the same verdict kind, writing and
 * depth tests, so a change to those tests belongs in both places.
 */
#include "Features/Proposals/ReviewTally.hpp"

namespace vellquin {

ReviewTally ReviewTally::of(const ProposalReview& review) {
    ReviewTally tally;
    tally.barTopWrites.assign(review.bars.size(), 0);
    for (std::size_t b = 0; b < review.bars.size(); ++b) {
        const BarReview& bar = review.bars[b];
        if (bar.isNew) ++tally.newBars;
        if (bar.refusal) ++tally.refusedBars;
        for (const ItemReview& item : bar.items) {
            ++tally.items[static_cast<std::size_t>(item.verdict.kind())];
            if (!item.verdict.writes()) continue;
            ++tally.writingItems;
            if (item.verdict.kind() != Verdict::Kind::added) ++tally.writingNotAdded;
            if (item.depth == 0 && !bar.refusal) ++tally.barTopWrites[b];
        }
        // A new bar with no items still counts as one writing bar, while an existing bar whose
        // items are all unchanged counts as none.
        if (!bar.refusal && (tally.barTopWrites[b] > 0 || (bar.isNew && bar.items.empty()))) ++tally.writingBars;
    }
    auto other = [&](const auto& entries, std::size_t& counted, auto kind) {
        for (const auto& entry : entries) {
            if (entry.verdict.kind() == kind) ++counted;
            if (entry.verdict.writes()) ++tally.otherWrites;
            if (entry.verdict.kind() == Verdict::Kind::refused) ++tally.otherRefused;
        }
    };
    other(review.barRemovals, tally.barRemovals, Verdict::Kind::removed);
    other(review.barRenames, tally.barRenames, Verdict::Kind::changed);
    other(review.moves, tally.moves, Verdict::Kind::moved);
    using SK = SessionReview::Verdict::Kind;
    for (const SessionReview& session : review.sessions) {
        switch (session.verdict.kind()) {
        case SK::added: ++tally.sessionsAdded; break;
        case SK::renamed: ++tally.sessionsRenamed; break;
        case SK::removed: ++tally.sessionsRemoved; break;
        case SK::refused: ++tally.otherRefused; break;
        case SK::matchedByName:
        case SK::unchanged: break;
        }
        if (session.verdict.writes()) ++tally.otherWrites;
    }
    return tally;
}

void ReviewTally::move(const ItemReview& item, std::size_t bar, int sign) {
    // The counters are unsigned, so taking away an item that was not counted before would wrap
    // around zero.
    auto step = [sign](std::size_t& n) { n = sign < 0 ? n - 1 : n + 1; };
    step(items[static_cast<std::size_t>(item.verdict.kind())]);
    if (!item.verdict.writes()) return;
    step(writingItems);
    if (item.verdict.kind() != Verdict::Kind::added) step(writingNotAdded);
    if (item.depth != 0 || bar >= barTopWrites.size()) return;
    // The number of writing bars changes only when this bar's count crosses zero: going from 2 to
    // 1 leaves it alone, 1 to 0 lowers it.
    const bool wrote = barTopWrites[bar] > 0;
    step(barTopWrites[bar]);
    const bool writes = barTopWrites[bar] > 0;
    if (wrote != writes) step(writingBars);
}

} // namespace vellquin
