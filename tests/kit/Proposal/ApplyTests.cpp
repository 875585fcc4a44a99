// Applying a reviewed bar to its library, checked on the library that
// results.
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

#include "kit/Library/TreeHelpers.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// X (1), Y (2), Z (3), G (4) [M1 (5), M2 (6)]
Library fixture() {
    // Built anew on each call, so a test can change one copy and compare the result with another.
    return Library(1, {web(1, "X"), web(2, "Y"), web(3, "Z"), group(4, "G", {web(5, "M1"), web(6, "M2")})});
}

// What one run leaves behind: the library after the apply, the ids that apply returned, and the
// review itself, which Removals applies a second time.
struct Applied {
    Library library;
    std::vector<ID<Shortcut>> notWritten;
    BarReview review;
};

// Reviews the entries for the bar showing, then applies the review to the
// library it was reviewed against.
Applied reviewAndApply(Library library, std::vector<ProposedShortcut> shortcuts, std::vector<ID<Shortcut>> removals = {}) {
    Proposal p;
    p.bars = {ProposedBar(BarDestination::active(), std::move(shortcuts), std::move(removals))};
    Access access;
    // The snapshot is taken before anything is applied, so the verdicts describe the untouched
    // library. The proposal has one bar, hence at(0). Access answers for paths under "/granted/"
    // and for no others.
    BarReview review = p.review(LibrarySnapshot(library, {}), access.reach(), access.verify()).bars.at(0);
    // apply changes the library in place and returns the ids it could not write, so the library is
    // moved out only after this line.
    auto notWritten = review.apply(library);
    return {std::move(library), std::move(notWritten), std::move(review)};
}

// Makes a review item by hand, without going through Proposal::review. That lets a test pair any
// verdict and placement with a library the item does not fit, as happens when the library changes
// between review and apply.
ItemReview writing(const Shortcut& shortcut, std::optional<Placement> placement = std::nullopt,
                   Verdict verdict = Verdict::added()) {
    ItemReview item;
    // id, name and kind are copied from the shortcut, so they agree with the content to be
    // written. Removed items built here carry a shortcut too.
    item.id = shortcut.id;
    item.name = shortcut.name;
    item.kind = shortcut.target.kind();
    item.verdict = verdict;
    item.shortcut = shortcut;
    item.placement = std::move(placement);
    return item;
}

// Only the items are set; the rest of the review keeps its defaults.
BarReview reviewed(std::vector<ItemReview> items) {
    BarReview out;
    out.items = std::move(items);
    return out;
}

// Adding even one to this position would overflow, so the rows that use it also check that the
// position is limited before any arithmetic on it.
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

} // namespace

// Four entries that come to nothing: X as it already stands, a new page whose name is a single
// space, a file outside the folder Access grants, and the removal of id 99, which the fixture
// lacks. None of them counts as "not written" either, since that list is for writes that were due
// and failed.
TEST(Apply, NothingThatWritesLeavesTheLibrary) {
    Applied a = reviewAndApply(fixture(), {proposed(web(1, "X")), renamed(web(30, "Blank"), " "),
                                           proposedFile(31, "F", "/etc/shadow")},
                               {id(99)});
    EXPECT_EQ(a.library, fixture());
    EXPECT_TRUE(a.notWritten.empty());
}

TEST(Apply, Placements) {
    struct Row {
        const char* name;
        std::vector<ProposedShortcut> shortcuts;
        // The expected outline: names in order, with a group's members in brackets behind its
        // name.
        std::string shape;
    };
    // Positions are limited to the list they point into. With four items on the top level, 99 and
    // the largest number both land behind G, and -5 lands before X; inside G, 1 gives M1 N M2 and
    // -3 gives N M1 M2. A new item without a position goes to the end, while a changed one without
    // a placement, or placed in the group it is already in without a position, keeps its place:
    // M1! stays ahead of M2.
    const Row rows[] = {
        {"new, first", {proposed(web(30, "N"), Placement::top(0))}, "N X Y Z G[M1 M2]"},
        {"new, past the end", {proposed(web(30, "N"), Placement::top(99))}, "X Y Z G[M1 M2] N"},
        {"new, largest position", {proposed(web(30, "N"), Placement::top(largest))}, "X Y Z G[M1 M2] N"},
        {"new, negative", {proposed(web(30, "N"), Placement::top(-5))}, "N X Y Z G[M1 M2]"},
        {"new, no placement", {proposed(web(30, "N"))}, "X Y Z G[M1 M2] N"},
        {"new, top without position", {proposed(web(30, "N"), Placement::top())}, "X Y Z G[M1 M2] N"},
        {"new, into a group at 1", {proposed(web(30, "N"), Placement::inGroup(id(4), 1))}, "X Y Z G[M1 N M2]"},
        {"new, into a group at a negative position", {proposed(web(30, "N"), Placement::inGroup(id(4), -3))},
         "X Y Z G[N M1 M2]"},
        {"new, into a group at the largest position", {proposed(web(30, "N"), Placement::inGroup(id(4), largest))},
         "X Y Z G[M1 M2 N]"},
        {"new group with members", {proposedGroup(30, "H", {proposed(web(31, "A")), proposed(web(32, "B"))})},
         "X Y Z G[M1 M2] H[A B]"},
        {"changed member to the top level", {renamed(web(6, "M2"), "M2!", Placement::top())}, "X Y Z G[M1] M2!"},
        {"changed first member placed in its group", {renamed(web(5, "M1"), "M1!", Placement::inGroup(id(4)))},
         "X Y Z G[M1! M2]"},
        {"changed without placement", {renamed(web(2, "Y"), "Y!")}, "X Y! Z G[M1 M2]"},
        {"moved out of its group to the front", {proposed(web(6, "M2"), Placement::top(0))}, "M2 X Y Z G[M1]"},
        {"moved to a negative position in a group", {proposed(web(1, "X"), Placement::inGroup(id(4), -1))},
         "Y Z G[X M1 M2]"},
        {"group unchanged, member renamed", {proposedGroup(4, "G", {renamed(web(6, "M2"), "M2!")})},
         "X Y Z G[M1 M2!]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Applied a = reviewAndApply(fixture(), row.shortcuts);
        EXPECT_EQ(shape(a.library.shortcuts), row.shape);
        // A position out of range is corrected, not reported.
        EXPECT_TRUE(a.notWritten.empty());
    }
}

TEST(Apply, Removals) {
    // Removing G takes M1 and M2 with it. The ids are given in another order than the items stand
    // in.
    Applied a = reviewAndApply(fixture(), {}, {id(4), id(2)});
    EXPECT_EQ(shape(a.library.shortcuts), "X Z");
    // An id gone since the review changes nothing more.
    BarReview stale = a.review;
    // The same review is applied to a copy of its own result, where G and Y are already missing. A
    // removal that finds nothing is not reported.
    Library again = a.library;
    EXPECT_TRUE(stale.apply(again).empty());
    EXPECT_EQ(again, a.library);
}

TEST(Apply, TheLibraryNowDecidesThePath) {
    // Two bars that both add N to one bar, each reviewed against the bar as
    // it was: one N, written by the second where the first put it.
    Library library = fixture();
    Proposal p;
    p.bars = {ProposedBar(BarDestination::active(), {proposed(web(30, "N first"), Placement::top(0))}),
              ProposedBar(BarDestination::active(), {proposed(web(30, "N second"))})};
    // Both bars are reviewed here, before either is applied, so both reviews see a library without
    // N.
    ProposalReview r = p.review(LibrarySnapshot(library, {}), {}, {});
    // Both reviews write to the same library. The first puts N at position 0; the second finds id
    // 30 there, changes its name and, having no placement, leaves it in front.
    for (const BarReview& bar : r.bars) EXPECT_TRUE(bar.apply(library).empty());
    EXPECT_EQ(shape(library.shortcuts), "N second X Y Z G[M1 M2]");

    // A changed item whose shortcut disappeared is added as new.
    Library gone(1, {web(1, "X")});
    EXPECT_TRUE(reviewed({writing(web(2, "Y!"), std::nullopt, Verdict::changed())}).apply(gone).empty());
    EXPECT_EQ(shape(gone.shortcuts), "X Y!");
}

// The items are made by hand against libraries they no longer fit. An item that fails must be
// named in the result and must not stop the items after it.
TEST(Apply, ReportsWhatItCouldNotWrite) {
    struct Row {
        const char* name;
        Library library;
        BarReview review;
        std::string shape;
        // These are ids of items, not of the members that caused the trouble: a new group 30 whose
        // member 31 is already on the bar is reported as 30.
        std::vector<ID<Shortcut>> notWritten;
    };
    // In the first row N wants group 4, which is missing, so 30 is reported and O is still added,
    // giving "X O". A group that would put an id on the bar twice is refused whole, leaving the
    // bar as it was. A move can succeed in part: X becomes X! even though its target group is
    // gone, and id 1 is still reported. A group cannot go into its own member, so G[Inner[]]
    // stays.
    const Row rows[] = {
        {"group gone since the review", Library(1, {web(1, "X")}),
         reviewed({writing(web(30, "N"), Placement::inGroup(id(4), 1)), writing(web(31, "O"))}), "X O", {id(30)}},
        {"group now a web page", Library(1, {web(4, "G")}), reviewed({writing(web(30, "N"), Placement::inGroup(id(4)))}),
         "G", {id(30)}},
        {"a new group's member is on the bar now", Library(1, {web(31, "A")}),
         reviewed({writing(group(30, "H", {web(31, "A")}))}), "A", {id(30)}},
        {"into a group, a member on the bar now", fixture(),
         reviewed({writing(group(30, "H", {web(1, "X")}), Placement::inGroup(id(4)))}), "X Y Z G[M1 M2]", {id(30)}},
        {"a changed group brings a member from elsewhere", fixture(),
         reviewed({writing(group(4, "G", {web(5, "M1"), web(1, "X")}), std::nullopt, Verdict::changed())}),
         "X Y Z G[M1 M2]", {id(4)}},
        {"moved into a group gone since", Library(1, {web(1, "X")}),
         reviewed({writing(web(1, "X!"), Placement::inGroup(id(4)), Verdict::changed())}), "X!", {id(1)}},
        {"moved into itself", Library(1, {group(4, "G", {group(7, "Inner", {})})}),
         reviewed({writing(group(4, "G", {group(7, "Inner", {})}), Placement::inGroup(id(7)), Verdict::moved())}),
         "G[Inner[]]", {id(4)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // apply changes its argument and the rows are const, so it works on a copy.
        Library library = row.library;
        EXPECT_EQ(row.review.apply(library), row.notWritten);
        EXPECT_EQ(shape(library.shortcuts), row.shape);
    }
}

TEST(Apply, ANewBarStartsEmpty) {
    Proposal p;
    p.bars = {ProposedBar(BarDestination::newBar("Fresh"),
                          {proposedGroup(30, "H", {proposed(web(31, "A"))}), proposed(web(32, "B"), Placement::top(0))})};
    // The snapshot holds the fixture, but the destination is a new bar, so the review is applied
    // to an empty library below.
    BarReview review = p.review(LibrarySnapshot(fixture(), {}), {}, {}).bars.at(0);
    Library library = Library::empty();
    EXPECT_TRUE(review.apply(library).empty());
    // H is written first with its member A; B comes second and asks for position 0, which puts it
    // ahead of H.
    EXPECT_EQ(shape(library.shortcuts), "B H[A]");
}

// Items are carried out in their order, whatever is done at once: a removal
// frees its id for a later addition, and an addition takes an id from any
// later one.
TEST(Apply, ItemsTakeEffectInTheirOrder) {
    struct Row {
        const char* name;
        BarReview review;
        std::string shape;
        std::vector<ID<Shortcut>> notWritten;
    };
    // Each item sees what the earlier ones left. In the last row M1 leaves G, an empty H is added
    // at the end, and M1 then goes into the H that did not exist when the list began. When A is
    // already on the top level, the group that brings A as a member is refused whole, because id
    // 31 would otherwise stand twice. A plain addition whose id is present rewrites that shortcut
    // where it is, even inside a group.
    const Row rows[] = {
        {"removed, then added again", reviewed({writing(web(2, "Y"), std::nullopt, Verdict::removed()),
                                                writing(web(2, "Y again"))}),
         "X Z G[M1 M2] Y again", {}},
        {"a group removed, then its member added at the top",
         reviewed({writing(group(4, "G", {}), std::nullopt, Verdict::removed()), writing(web(5, "M1 alone"))}),
         "X Y Z M1 alone", {}},
        {"added, then removed", reviewed({writing(web(30, "N")), writing(web(30, "N"), std::nullopt, Verdict::removed())}),
         "X Y Z G[M1 M2]", {}},
        {"two additions with one id: the second finds the first",
         reviewed({writing(web(30, "N")), writing(web(30, "N twice"))}), "X Y Z G[M1 M2] N twice", {}},
        {"an addition whose member an earlier one added",
         reviewed({writing(web(31, "A")), writing(group(30, "H", {web(31, "A inside")}))}), "X Y Z G[M1 M2] A",
         {id(30)}},
        {"a member's id, still in its group", reviewed({writing(web(6, "M2 again"))}), "X Y Z G[M1 M2 again]", {}},
        {"removed from inside a group, then added into another",
         reviewed({writing(web(5, "M1"), std::nullopt, Verdict::removed()), writing(group(30, "H", {})),
                   writing(web(5, "M1 moved"), Placement::inGroup(id(30)))}),
         "X Y Z G[M2] H[M1 moved]", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh library for each row, so no row sees the result of another.
        Library library = fixture();
        EXPECT_EQ(row.review.apply(library), row.notWritten);
        EXPECT_EQ(shape(library.shortcuts), row.shape);
    }
}
