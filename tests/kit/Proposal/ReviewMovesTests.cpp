// Reviewing moves of shortcuts between bars, and the order of a whole review.
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Bars One (showing), Two, Three (no library). One holds Mail (1) and
// Tools (2) [Calc (3)]; Two holds Mail again (1) and Site (4).
LibrarySnapshot snapshot(std::optional<ID<Bar>> active = id<Bar>(1)) {
    // Id 1 is on both One and Two, so a move that names no source bar depends on the order in
    // which bars are searched. Three is listed but has no library, which makes it unreadable and
    // not unknown.
    return LibrarySnapshot({bar(1, "One"), bar(2, "Two"), bar(3, "Three")}, active,
                           {{id<Bar>(1), Library(1, {web(1, "Mail"), group(2, "Tools", {app(3, "Calc")})})},
                            {id<Bar>(2), Library(1, {web(1, "Mail again"), web(4, "Site")})}},
                           {});
}

// Runs the whole review and keeps only its moves. The reach and the verifier are left empty,
// because these moves bring no files or bookmarks to resolve.
std::vector<MoveReview> reviewMoves(std::vector<ShortcutMove> moves, const LibrarySnapshot& s = snapshot()) {
    Proposal p;
    p.moves = std::move(moves);
    return p.review(s, {}, {}).moves;
}

} // namespace

TEST(ReviewMoves, Table) {
    using D = BarDestination;
    // Each row carries its own snapshot, so that the active bar can be changed or left out for a
    // single case.
    struct Row {
        const char* name;
        ShortcutMove move;
        LibrarySnapshot snapshot;
        MoveReview expected;
    };
    auto refused = [](Refusal r) { return Verdict::refused(r); };
    // A named source bar limits the search: Calc (3) is on One, but a move of it from Two is
    // refused. When the shortcut is not found, the names stay empty and the kind falls back to
    // url, even if the destination is fine. When only the destination fails, the shortcut and its
    // source bar are still shown and just the destination's name is empty. A new bar called "One"
    // does not merge with the existing One, so the move to it counts as moved.
    const Row rows[] = {
        {"first bar that holds it", ShortcutMove(id(1), std::nullopt, D::existing(id<Bar>(2))), snapshot(),
         {id(1), "Mail", Target::Kind::url, id<Bar>(1), "One", D::existing(id<Bar>(2)), "Two", Verdict::moved()}},
        {"from a named bar", ShortcutMove(id(1), id<Bar>(2), D::active()), snapshot(),
         {id(1), "Mail again", Target::Kind::url, id<Bar>(2), "Two", D::active(), "One", Verdict::moved()}},
        {"from a bar that does not hold it", ShortcutMove(id(3), id<Bar>(2), D::active()), snapshot(),
         {id(3), "", Target::Kind::url, id<Bar>(2), "", D::active(), "", refused(Refusal::unknownShortcut)}},
        {"from no bar", ShortcutMove(id(1), id<Bar>(9), D::active()), snapshot(),
         {id(1), "", Target::Kind::url, id<Bar>(9), "", D::active(), "", refused(Refusal::unknownShortcut)}},
        {"nowhere", ShortcutMove(id(99), std::nullopt, D::active()), snapshot(),
         {id(99), "", Target::Kind::url, std::nullopt, "", D::active(), "", refused(Refusal::unknownShortcut)}},
        {"a group's member", ShortcutMove(id(3), std::nullopt, D::newBar("")), snapshot(),
         {id(3), "Calc", Target::Kind::app, id<Bar>(1), "One", D::newBar(""), "", Verdict::moved()}},
        {"to its own bar", ShortcutMove(id(4), std::nullopt, D::existing(id<Bar>(2))), snapshot(),
         {id(4), "Site", Target::Kind::url, id<Bar>(2), "Two", D::existing(id<Bar>(2)), "Two", Verdict::unchanged()}},
        {"to the active bar it is on", ShortcutMove(id(2), std::nullopt, D::active()), snapshot(),
         {id(2), "Tools", Target::Kind::group, id<Bar>(1), "One", D::active(), "One", Verdict::unchanged()}},
        {"to a new bar named like one", ShortcutMove(id(4), std::nullopt, D::newBar("One")), snapshot(),
         {id(4), "Site", Target::Kind::url, id<Bar>(2), "Two", D::newBar("One"), "One", Verdict::moved()}},
        {"to a bar without a library", ShortcutMove(id(4), std::nullopt, D::existing(id<Bar>(3))), snapshot(),
         {id(4), "Site", Target::Kind::url, id<Bar>(2), "Two", D::existing(id<Bar>(3)), "", refused(Refusal::unreadableBar)}},
        {"to the active bar without a library", ShortcutMove(id(4), std::nullopt, D::active()), snapshot(id<Bar>(3)),
         {id(4), "Site", Target::Kind::url, id<Bar>(2), "Two", D::active(), "", refused(Refusal::unreadableBar)}},
        {"to the active bar when none is", ShortcutMove(id(4), std::nullopt, D::active()), snapshot(std::nullopt),
         {id(4), "Site", Target::Kind::url, id<Bar>(2), "Two", D::active(), "", refused(Refusal::unknownBar)}},
        {"to an unknown bar", ShortcutMove(id(4), std::nullopt, D::existing(id<Bar>(9))), snapshot(),
         {id(4), "Site", Target::Kind::url, id<Bar>(2), "Two", D::existing(id<Bar>(9)), "", refused(Refusal::unknownBar)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto reviews = reviewMoves({row.move}, row.snapshot);
        // Stops this test before the index below would read an empty list.
        ASSERT_EQ(reviews.size(), 1u);
        EXPECT_EQ(reviews[0], row.expected);
    }
}

// The second move of id 4 is dropped without a refused row, and the first destination stands. The
// move of id 3 therefore comes second in the reviews, although it was third in the proposal.
TEST(ReviewMoves, ARepeatedIdLeavesNoTrace) {
    auto reviews = reviewMoves({ShortcutMove(id(4), std::nullopt, BarDestination::active()),
                                ShortcutMove(id(4), std::nullopt, BarDestination::newBar("X")),
                                ShortcutMove(id(3), std::nullopt, BarDestination::existing(id<Bar>(2)))});
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].to, BarDestination::active());
    EXPECT_EQ(reviews[1].id, id(3));
}

TEST(ProposalReviewOrder, EachStepSeesTheSnapshotOnly) {
    Proposal p;
    p.sessions = {Session(id<Session>(1), "New")};
    // The bar proposes and removes what the moves move; the removal of its bar
    // and its rename do not hide it.
    p.bars = {ProposedBar(BarDestination::existing(id<Bar>(2)), {proposed(web(30, "Added"))}, {id(4)})};
    p.removeBars = {id<Bar>(2)};
    p.renameBars = {BarRename(id<Bar>(2), "Renamed")};
    p.moves = {ShortcutMove(id(4), std::nullopt, BarDestination::active()),
               ShortcutMove(id(30), std::nullopt, BarDestination::active())};
    // Each part of the proposal touches bar 2, and each is reviewed as if the others were not
    // there. A step that applied its result before the next one ran would change the names and
    // verdicts expected below.
    ProposalReview r = p.review(snapshot(), {}, {});
    ASSERT_EQ(r.sessions.size(), 1u);
    // Still the name in the snapshot, not "Renamed".
    EXPECT_EQ(r.bars[0].name, "Two");
    // Item 0 is the added page 30, since proposed shortcuts come before removals. Item 1 is the
    // removal of Site (4).
    EXPECT_EQ(r.bars[0].items[1].verdict, Verdict::removed());
    EXPECT_EQ(r.barRemovals[0].verdict, Verdict::removed());
    EXPECT_EQ(r.barRenames[0].verdict, Verdict::changed());
    // Site is moved from Two although the same proposal removes both it and its bar.
    EXPECT_EQ(r.moves[0].verdict, Verdict::moved());
    // Page 30 exists only in the proposal, so a move cannot find it in a library yet.
    EXPECT_EQ(r.moves[1].verdict, Verdict::refused(Refusal::unknownShortcut));
    EXPECT_TRUE(r.hasWork());
    // The one counted is page 30. The new account is added too, but accounts have a verdict type
    // of their own and are not in this count.
    EXPECT_EQ(r.count(Verdict::Kind::added), 1u);
}

// A removal and a move the proposal left unnamed, and one it named, as the
// review shows them before and after their shortcuts are deleted: the rows
// keep the names first shown, and the names the proposal gave win.
TEST(ReviewMoves, StaleRemovalsAndMovesKeepTheirNames) {
    Proposal p;
    // Calc (3) lies inside Tools (2), and both are removed by id. The removal of the group does
    // not swallow that of its member, so there are two items to follow. Only Calc gets a name from
    // the proposal.
    ProposedBar one(BarDestination::existing(id<Bar>(1)), {}, {id(2), id(3)});
    one.removalNames.emplace(id(3), "Calculator");
    p.bars.push_back(std::move(one));
    p.moves.push_back(ShortcutMove(id(4), std::nullopt, BarDestination::active()));
    ShortcutMove named(id(1), id<Bar>(1), BarDestination::existing(id<Bar>(2)));
    named.name = "Post";
    p.moves.push_back(named);

    const ProposalReview first = p.review(snapshot(), {}, {});
    // This has to run while the first review still has the library's names. It stores "Tools" and
    // "Site" in the proposal, which had no names for them, and leaves "Calculator" and "Post"
    // alone. Without it the second review would have nothing to call the two unnamed rows.
    p.keepNames(first);
    // Everything deleted meanwhile.
    const LibrarySnapshot emptied({bar(1, "One"), bar(2, "Two")}, id<Bar>(1),
                                  {{id<Bar>(1), Library(1, {})}, {id<Bar>(2), Library(1, {})}}, {});
    const ProposalReview stale = p.review(emptied, {}, {});

    struct Row {
        const char* what;
        std::string firstName;
        std::string staleName;
        Verdict::Kind staleVerdict;
    };
    // The table below reads these lists by index, so their sizes are checked before it is built.
    ASSERT_EQ(stale.bars.size(), 1u);
    ASSERT_EQ(stale.bars[0].items.size(), 2u);
    ASSERT_EQ(stale.moves.size(), 2u);
    const Row rows[] = {
        {"an unnamed removal", first.bars[0].items[0].name, stale.bars[0].items[0].name, stale.bars[0].items[0].verdict.kind()},
        {"a named removal", first.bars[0].items[1].name, stale.bars[0].items[1].name, stale.bars[0].items[1].verdict.kind()},
        {"an unnamed move", first.moves[0].name, stale.moves[0].name, stale.moves[0].verdict.kind()},
        {"a named move", first.moves[0 + 1].name, stale.moves[1].name, stale.moves[1].verdict.kind()},
    };
    // The pairs are the names before and after the deletion. While a shortcut exists the library's
    // name is shown, so Calc and Mail appear first under their own names. Once they are gone, the
    // names from the proposal take over.
    const std::string expected[][2] = {{"Tools", "Tools"}, {"Calc", "Calculator"}, {"Site", "Site"}, {"Mail", "Post"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(rows[i].firstName, expected[i][0]);
        EXPECT_EQ(rows[i].staleName, expected[i][1]);
        // The kept names are for display only: the shortcuts no longer exist, so each of the four
        // rows is refused.
        EXPECT_EQ(rows[i].staleVerdict, Verdict::Kind::refused);
    }
}
