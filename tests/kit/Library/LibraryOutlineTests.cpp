// The Manager's outline: rows, what a drag moves where, and the moves.
#include "Library/Library.hpp"

#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Expanded = std::unordered_set<ID<Shortcut>>;
using Destination = Library::OutlineDestination;
using Row = Library::OutlineRow;

// A top level [A, G, B], G holding [C, D].
struct Outline : ::testing::Test {
    Shortcut a = appShortcut("A");
    Shortcut c = appShortcut("C");
    Shortcut d = appShortcut("D");
    // G holds copies of c and d with the same ids, so c.id and d.id still name the members inside
    // the library.
    Shortcut g = groupShortcut("G", {c, d});
    Shortcut b = appShortcut("B");
    // Members are initialised in the order of their declaration, so the library has to come after
    // the shortcuts it copies.
    Library library{1, {a, g, b}};

    std::string tree() const { return shape(library.shortcuts); }
};

} // namespace

// A row carries its shortcut, the group it is in and its depth. With G expanded the rows are
// numbered A 0, G 1, C 2, D 3 and B 4; the drag tests below count in these numbers.
TEST_F(Outline, RowsShowExpandedGroupsOnly) {
    EXPECT_EQ(library.outline({g.id}), (std::vector<Row>{Row(a.id, std::nullopt, 0), Row(g.id, std::nullopt, 0),
                                                         Row(c.id, g.id, 1), Row(d.id, g.id, 1),
                                                         Row(b.id, std::nullopt, 0)}));
    EXPECT_EQ(library.outline({}), (std::vector<Row>{Row(a.id, std::nullopt, 0), Row(g.id, std::nullopt, 0),
                                                     Row(b.id, std::nullopt, 0)}));
    // Ids that name no group are ignored.
    EXPECT_EQ(library.outline({a.id, ID<Shortcut>::make()}), library.outline({}));
    EXPECT_TRUE(Row(c.id, g.id, 1).isMember());
    EXPECT_FALSE(Row(a.id, std::nullopt, 0).isMember());
    EXPECT_EQ(std::hash<Row>{}(Row(c.id, g.id, 1)), std::hash<Row>{}(Row(c.id, g.id, 1)));
}

TEST(OutlineNested, AGroupInsideACollapsedOneShowsNothing) {
    Shortcut inner = groupShortcut("H", {appShortcut("E")});
    Shortcut outer = groupShortcut("G", {inner});
    Library library(1, {outer});
    // H is marked as expanded, but its own row is hidden while G is collapsed, so G is the one row
    // left.
    EXPECT_EQ(library.outline({inner.id}).size(), 1u);
    auto rows = library.outline({inner.id, outer.id});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].depth, 2);
    // The parent is the innermost group. E is at depth 2 and belongs to H, not to G.
    EXPECT_EQ(rows[2].parent, inner.id);
}

// The offset is a gap between rows: 3 lies between C and D. The nearest row above the gap that is
// not being dragged decides the place. Below an expanded group's row the shortcut becomes its
// first member; below any other row it becomes that row's next sibling. For {0, 2} and gap 3 the
// row above is C, which is dragged itself, so G's row counts and A goes to index 0 of G.
TEST_F(Outline, DragsWithGExpanded) {
    struct Case {
        const char* name;
        std::set<std::int64_t> from;
        std::int64_t to;
        // nullopt stands for a drag that changes nothing or is not allowed. C dropped right below
        // itself would land at index 0 of G, where it already is. One row number outside the
        // outline also gives nullopt, even next to a valid one.
        std::optional<Library::OutlineMove> expected;
    };
    // Offsets beyond either end count as the top or the bottom, and the extremes must get there
    // without overflow.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {"A between C and D", {0}, 3, Library::OutlineMove{a.id, Destination(g.id, 1)}},
        {"A under G's row becomes its first member", {0}, 2, Library::OutlineMove{a.id, Destination(g.id, 0)}},
        {"A just below itself", {0}, 1, std::nullopt},
        {"G between D and B, inside itself", {1}, 4, std::nullopt},
        {"C after B", {2}, 5, Library::OutlineMove{c.id, Destination(std::nullopt, 3)}},
        {"C far past the last row", {2}, most, Library::OutlineMove{c.id, Destination(std::nullopt, 3)}},
        {"C to the top", {2}, 0, Library::OutlineMove{c.id, Destination(std::nullopt, 0)}},
        {"C to the smallest offset", {2}, least, Library::OutlineMove{c.id, Destination(std::nullopt, 0)}},
        {"C right below itself", {2}, 3, std::nullopt},
        {"D under G's row", {3}, 2, Library::OutlineMove{d.id, Destination(g.id, 0)}},
        {"only the first dragged row moves", {0, 1}, 3, Library::OutlineMove{a.id, Destination(g.id, 1)}},
        {"dragged rows are no row above", {0, 2}, 3, Library::OutlineMove{a.id, Destination(g.id, 0)}},
        {"nothing dragged", {}, 3, std::nullopt},
        {"a row below 0", {-1, 2}, 0, std::nullopt},
        {"a row past the last", {5}, 0, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(library.outlineMove(row.from, row.to, {g.id}), row.expected);
    }
}

TEST_F(Outline, DragsWithGCollapsed) {
    // With G collapsed its row counts like that of any other shortcut, so A lands behind G and not
    // in it. The destination index is counted with A already taken out: of the remaining G and B,
    // index 1 is the place behind G. An index counted before the removal would be 2, and A would
    // end up behind B.
    auto move = library.outlineMove({0}, 2, {});
    ASSERT_EQ(move, (Library::OutlineMove{a.id, Destination(std::nullopt, 1)}));
    library.move(move->id, move->destination);
    EXPECT_EQ(tree(), "G[C D] A B");

    // B is already behind G, so dropping it into the gap right above itself is no move.
    EXPECT_EQ(library.outlineMove({2}, 2, {}), std::nullopt);
}

// The index is limited to the length of the receiving list: 99 means the end, -5 the front. A
// group moves with its members, as G does into K. A destination that is no group, is unknown or
// lies in the moved shortcut leaves the tree unchanged without an error, and so does an unknown
// shortcut.
TEST_F(Outline, MoveToADestination) {
    Shortcut k = groupShortcut("K", {});
    library.add(k);
    const char* unchanged = "A G[C D] B K[]";
    struct Case {
        const char* name;
        ID<Shortcut> id;
        Destination destination;
        const char* expected;
    };
    const Case cases[] = {
        {"C to the end of the top level", c.id, Destination(std::nullopt, 99), "A G[D] B K[] C"},
        {"C first", c.id, Destination(std::nullopt, -5), "C A G[D] B K[]"},
        {"A into G", a.id, Destination(g.id, 1), "G[C A D] B K[]"},
        {"A into G past its end", a.id, Destination(g.id, 7), "G[C D A] B K[]"},
        {"G with its members into K", g.id, Destination(k.id, 0), "A B K[G[C D]]"},
        {"into A, which is no group", c.id, Destination(a.id, 0), unchanged},
        {"into C itself", c.id, Destination(c.id, 0), unchanged},
        {"G into itself", g.id, Destination(g.id, 0), unchanged},
        {"into an unknown group", c.id, Destination(ID<Shortcut>::make(), 0), unchanged},
        {"an unknown shortcut", ID<Shortcut>::make(), Destination(std::nullopt, 0), unchanged},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Moves are tried on a copy, so that one row does not shift the indexes of the next.
        Library moved = library;
        moved.move(row.id, row.destination);
        EXPECT_EQ(shape(moved.shortcuts), row.expected);
    }
}

TEST(OutlineMoves, AGroupNeverGoesInsideItself) {
    Shortcut k = groupShortcut("K", {});
    Shortcut g = groupShortcut("G", {appShortcut("C"), k});
    Library library(1, {g});
    Library before = library;
    // K lies inside G, so taking G out would take the destination with it and both would be lost.
    // The move has to be refused before anything is removed.
    library.move(g.id, Destination(k.id, 0));
    EXPECT_EQ(library, before);
}

// The two searches agree in a repaired tree and differ here: the lookup by id says that p is a
// group, the search for the place says it is a divider. If X were taken out before the place is
// known to be good, there would be nowhere to put it and it would be lost.
TEST(OutlineMoves, ADestinationWhosePlaceHoldsNoGroupKeepsTheShortcut) {
    // Unrepaired: p is a group inside Q in pre-order, but the top-level list,
    // searched first for the place, holds a divider with the same id.
    Shortcut p = groupShortcut("P", {});
    Shortcut x = appShortcut("X");
    Library library(1, {groupShortcut("Q", {p}), sameID(p, "P2", Target::divider()), x});
    Library before = library;
    library.move(x.id, Destination(p.id, 0));
    EXPECT_EQ(library, before);
    // With the same clash addMember() throws, so the caller learns that Y was not stored.
    EXPECT_THROW(library.addMember(appShortcut("Y"), p.id), LibraryError);
    EXPECT_EQ(library, before);
}

// The answer is a list of useful destinations: the group that already holds the shortcut is left
// out, and so are the shortcut itself and all groups inside it. C sits in G, the only group so
// far, which leaves nothing; A is at the top level and can go into G.
TEST_F(Outline, GroupsThatCanHold) {
    EXPECT_TRUE(library.groupsThatCanHold(c.id).empty());
    EXPECT_EQ(names(library.groupsThatCanHold(a.id)), (std::vector<std::string>{"G"}));

    Shortcut k = groupShortcut("K", {});
    library.addMember(k, g.id);
    Shortcut h = groupShortcut("H", {});
    library.add(h);
    // G is C's present group. K inside G and H at the top level remain, in pre-order.
    EXPECT_EQ(names(library.groupsThatCanHold(c.id)), (std::vector<std::string>{"K", "H"}));
    // Not G itself, nor K inside it.
    EXPECT_EQ(names(library.groupsThatCanHold(g.id)), (std::vector<std::string>{"H"}));
    // K is left out as the shortcut itself and G as the group it is in.
    EXPECT_EQ(names(library.groupsThatCanHold(k.id)), (std::vector<std::string>{"H"}));
}

// The moving shortcut is taken out first and then put right before the other. Moving A to C leaves
// B C G, and A goes in at C's new index 1, which gives B A C G. If the other is not at the top
// level there is no such index, and the end is used. A moving shortcut that is itself a member is
// left where it is.
TEST(OutlineTopLevel, MoveToThePositionOfAnother) {
    Shortcut a = appShortcut("A"), b = appShortcut("B"), c = appShortcut("C"), m = appShortcut("M");
    Shortcut g = groupShortcut("G", {m});
    struct Case {
        const char* name;
        ID<Shortcut> moving, other;
        const char* expected;
    };
    const Case cases[] = {
        {"rightwards lands before the other", a.id, c.id, "B A C G[M]"},
        {"leftwards", c.id, a.id, "C A B G[M]"},
        {"onto itself", b.id, b.id, "A B C G[M]"},
        {"a member does not move", m.id, a.id, "A B C G[M]"},
        {"onto a member goes to the end", b.id, m.id, "A C G[M] B"},
        {"onto an unknown id goes to the end", a.id, ID<Shortcut>::make(), "B C G[M] A"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Library library(1, {a, b, c, g});
        library.moveToPositionOf(row.moving, row.other);
        EXPECT_EQ(shape(library.shortcuts), row.expected);
    }
}
