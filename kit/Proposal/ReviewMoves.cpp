// Reviewing the moves of shortcuts between bars.
#include "Library/LibraryWalk.hpp"
#include "Proposal/Reviewer.hpp"

namespace vellquin::Reviewing {

namespace {

// Where a move would end. An absent barID means a bar that is yet to be made, known by its name
// alone.
struct Destination {
    std::optional<ID<Bar>> barID;
    std::string name;
};

// Like an edit of a bar, a move needs the destination's library: a bar that
// could not be read is no place to write into.
// Absent with the refusal when there is none.
std::optional<Destination> findDestination(const BarDestination& to, const LibrarySnapshot& snapshot,
                                           Refusal& refusal) {
    // Set up front for the plain returns below, which stand for an unknown bar; the two other
    // reasons overwrite it just before they return.
    refusal = Refusal::unknownBar;
    switch (to.kind()) {
    case BarDestination::Kind::newBar:
        if (snapshot.barIndexHeld) {
            refusal = Refusal::barIndexHeld;
            return std::nullopt;
        }
        return Destination{std::nullopt, to.name()};
    case BarDestination::Kind::existing:
    case BarDestination::Kind::active: {
        // Both kinds can come out without an id, for instance when the snapshot has no active bar,
        // and then share the refusal for an unknown bar.
        std::optional<ID<Bar>> id = to.kind() == BarDestination::Kind::existing ? to.barID() : snapshot.activeBarID;
        if (!id) return std::nullopt;
        const Bar* bar = snapshot.bar(*id);
        if (!bar) return std::nullopt;
        if (!snapshot.library(*id)) {
            refusal = Refusal::unreadableBar;
            return std::nullopt;
        }
        return Destination{*id, bar->name};
    }
    }
    return std::nullopt;
}

} // namespace

// Gives one review for each distinct shortcut id, in the proposal's order. Each move is checked
// against the same snapshot, so an earlier move does not change where a later one finds its
// shortcut.
std::vector<MoveReview> reviewMoves(const Proposal& proposal, const LibrarySnapshot& snapshot) {
    std::vector<MoveReview> out;
    std::unordered_set<ID<Shortcut>> seen;
    for (const ShortcutMove& move : proposal.moves) {
        if (!seen.insert(move.id).second) continue;

        const Bar* source = nullptr;
        const Shortcut* found = nullptr;
        for (const Bar& bar : snapshot.bars) {
            // A move that names its source bar is looked for there alone. Without one, the first
            // bar in the snapshot's order that holds the id is the source.
            if (move.from && bar.id != *move.from) continue;
            const Library* library = snapshot.library(bar.id);
            // A bar without a library cannot be searched, so a shortcut that stands only there
            // ends as unknown.
            if (!library) continue;
            if ((found = firstInPreOrder(library->shortcuts, move.id))) {
                source = &bar;
                break;
            }
        }
        if (!found) {
            // With no shortcut to read from, the row shows the name the proposal gave, if any, and
            // url merely fills the place of the kind.
            out.push_back({move.id, move.name.value_or(""), Target::Kind::url, move.from, "", move.to, "",
                           Verdict::refused(Refusal::unknownShortcut)});
            continue;
        }

        MoveReview review{move.id, found->name, found->target.kind(), source->id, source->name, move.to, "",
                          Verdict::moved()};
        Refusal refusal = Refusal::unknownBar;
        if (auto destination = findDestination(move.to, snapshot, refusal)) {
            review.toName = destination->name;
            // A new bar has an absent barID, which equals no source id, so a move to one keeps the
            // moved verdict even if the names are alike.
            if (destination->barID == source->id) review.verdict = Verdict::unchanged();
        } else {
            review.verdict = Verdict::refused(refusal);
        }
        out.push_back(std::move(review));
    }
    return out;
}

} // namespace vellquin::Reviewing
