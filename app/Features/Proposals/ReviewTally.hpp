#pragma once
// The counts the review screen's summary, Apply button and hint are worked
// out from, gathered once from a review. Leaving out one shortcut whose
// verdict no other entry depends on moves the counts by that item alone
// (remove/restore), so a checkbox costs the same at ten entries or sixty
// thousand; anything else is counted again from the review it changes.

#include "Proposal/ProposalReview.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace vellquin {

struct ReviewTally {
    // Items of every depth and bar by verdict kind (ProposalReview::count).
    std::array<std::size_t, 7> items{};
    // Items of every depth whose verdict writes, and of those the ones not added.
    std::size_t writingItems = 0;
    std::size_t writingNotAdded = 0;
    // Per bar, its top-level items that write; bars that write.
    std::vector<std::size_t> barTopWrites;
    std::size_t writingBars = 0;
    std::size_t newBars = 0;
    std::size_t refusedBars = 0;
    std::size_t barRemovals = 0, barRenames = 0, moves = 0;
    std::size_t sessionsAdded = 0, sessionsRenamed = 0, sessionsRemoved = 0;
    // Bar removals, renames, moves and accounts that write, and that are refused.
    std::size_t otherWrites = 0;
    std::size_t otherRefused = 0;

    static ReviewTally of(const ProposalReview& review);

    std::size_t count(Verdict::Kind kind) const { return items[static_cast<std::size_t>(kind)]; }
    // ProposalReview::hasWork of the review counted.
    bool hasWork() const { return writingBars > 0 || otherWrites > 0; }

    // The item, at the top of bar `bar` (an index into the review's bars),
    // leaves the counted review (sign -1) or comes back (+1).
    void move(const ItemReview& item, std::size_t bar, int sign);

    friend bool operator==(const ReviewTally&, const ReviewTally&) = default;
};

} // namespace vellquin
