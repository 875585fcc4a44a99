// Queries and edits of a bar's tree of shortcuts.
#include "Library/Library.hpp"

#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

using Names = std::vector<std::string>;

using TreeQueries = SampleTree;

// The fixture tree reads A G[C H[D]] B in the notation of shape(). A group is listed before its
// members and its whole subtree before its next sibling, so D follows H and B comes last. groups()
// gives the groups in the same order, and flatten() starts with the shortcut it was given, so a
// plain app yields just itself.
TEST_F(TreeQueries, WalkInPreOrder) {
    EXPECT_EQ(names(library.allShortcuts()), (Names{"A", "G", "C", "H", "D", "B"}));
    EXPECT_EQ(names(library.groups()), (Names{"G", "H"}));
    EXPECT_EQ(names(Library::flatten(g)), (Names{"G", "C", "H", "D"}));
    EXPECT_EQ(names(Library::flatten(a)), (Names{"A"}));
    EXPECT_TRUE(Library().allShortcuts().empty());
}

TEST_F(TreeQueries, FindParentsAndAncestors) {
    EXPECT_EQ(library.find(d.id), d);
    EXPECT_EQ(library.find(ID<Shortcut>::make()), std::nullopt);

    // parent() gives the nearest group: D sits in H, which sits in G, and the answer is H. A
    // top-level shortcut and an unknown id both give nullopt, so a caller who must tell them apart
    // has to ask find() first.
    EXPECT_EQ(library.parent(d.id)->name, "H");
    EXPECT_EQ(library.parent(c.id)->name, "G");
    EXPECT_EQ(library.parent(a.id), std::nullopt);
    EXPECT_EQ(library.parent(ID<Shortcut>::make()), std::nullopt);

    // Ancestors run from the nearest group outwards and leave out the shortcut itself. For D that
    // is H, then G.
    EXPECT_EQ(names(library.ancestors(d.id)), (Names{"H", "G"}));
    EXPECT_TRUE(library.ancestors(g.id).empty());
    EXPECT_TRUE(library.ancestors(ID<Shortcut>::make()).empty());

    // The depth is the number of ancestors, 2 for D. An unknown id gives 0 just as a top-level
    // shortcut does, so 0 is no proof that the id is in the tree.
    EXPECT_EQ(library.depth(d.id), 2);
    EXPECT_EQ(library.depth(c.id), 1);
    EXPECT_EQ(library.depth(a.id), 0);
    EXPECT_EQ(library.depth(ID<Shortcut>::make()), 0);
}

// The relation holds at any distance, so D counts as inside G although H lies between them. It
// also holds for a shortcut and itself, which makes it usable as a guard against moving a group
// into its own subtree. It does not hold the other way round: a group is not inside its member.
TEST_F(TreeQueries, SelfOrInside) {
    struct Row {
        const char* name;
        ID<Shortcut> id, groupID;
        bool expected;
    };
    const Row rows[] = {
        {"D inside G", d.id, g.id, true},
        {"D inside H", d.id, h.id, true},
        {"G not inside D", g.id, d.id, false},
        {"G is G", g.id, g.id, true},
        {"A not inside G", a.id, g.id, false},
        {"H not inside itself's member", h.id, d.id, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(library.isSelfOrInside(row.id, row.groupID), row.expected);
    }
}

TEST_F(TreeQueries, MembersOnlyOfGroups) {
    // Direct members only: H is listed, D inside it is not. An id that names no group, or nothing
    // at all, gives an empty list instead of an error, so empty can also mean a group without
    // members.
    EXPECT_EQ(names(library.members(g.id)), (Names{"C", "H"}));
    EXPECT_EQ(names(library.members(h.id)), (Names{"D"}));
    EXPECT_TRUE(library.members(d.id).empty());
    EXPECT_TRUE(library.members(ID<Shortcut>::make()).empty());
}

// Going up by id would never end in this tree, so the walk has to stop at an id it has already
// met. From X it reaches G2, whose id is also that of the outer G; the next parent has that id
// again and the walk ends. X therefore gets depth 1 although it is nested two levels down, and the
// outer G gets no ancestors at all.
TEST(TreeQueriesUnrepaired, AncestorsEndWhereAGroupComesBack) {
    // G holds a second G, which holds X: the parent of G is G itself.
    Shortcut x = appShortcut("X");
    Shortcut outer = groupShortcut("G", {});
    // The target is set in a second step because the inner group needs the id that the outer one
    // received when it was made.
    outer.target = Target::group(GroupTarget({sameID(outer, "G2", Target::group(GroupTarget({x})))}));
    Library library(1, {outer});

    EXPECT_EQ(names(library.ancestors(x.id)), (Names{"G2"}));
    EXPECT_EQ(library.depth(x.id), 1);
    EXPECT_TRUE(library.ancestors(outer.id).empty());
    EXPECT_EQ(library.depth(outer.id), 0);
    EXPECT_TRUE(library.isSelfOrInside(x.id, outer.id));
    EXPECT_FALSE(library.isSelfOrInside(outer.id, x.id));
}

// When an id occurs twice, find() and parent() must mean the same occurrence. Pre-order reaches
// the X inside G before the one at the top level, so the name and the parent both come from the
// nested one. Library::inList searches in a different order.
TEST(TreeQueriesUnrepaired, FirstInPreOrderCounts) {
    Shortcut x = appShortcut("X");
    Shortcut nested = sameID(x, "X nested", Target::divider());
    Library library(1, {groupShortcut("G", {nested}), x});
    EXPECT_EQ(library.find(x.id)->name, "X nested");
    EXPECT_EQ(library.parent(x.id)->name, "G");
}

// The set gathers accounts at every depth and from private pages too. If P were left out, its
// account would look unused. N has no account and adds nothing.
TEST(TreeQueriesAccounts, SessionIDsInUseIncludePrivatePages) {
    ID<Session> work = ID<Session>::make(), home = ID<Session>::make();
    Library library(1, {webShortcut("W", work), groupShortcut("G", {webShortcut("P", home, true), webShortcut("N")}),
                        appShortcut("A")});
    EXPECT_EQ(library.sessionIDsInUse(), (std::unordered_set<ID<Session>>{work, home}));
    EXPECT_TRUE(Library().sessionIDsInUse().empty());
}

TEST(InList, SearchesTheListBeforeItsGroupsAndWritesBack) {
    Shortcut x = appShortcut("X");
    Shortcut g = groupShortcut("G", {appShortcut("Y"), sameID(x, "X nested", Target::divider())});
    std::vector<Shortcut> list{g, x};

    std::vector<std::string> seen;
    // Pre-order would meet the nested X first, but inList looks through the list's own entries
    // before it goes into groups, so the hit is the top-level X at index 1. The single entry in
    // seen also shows that the callback runs once and not for each occurrence.
    EXPECT_TRUE(Library::inList(x.id, list, [&](std::vector<Shortcut>& in, std::int64_t index) {
        seen.push_back(in[static_cast<std::size_t>(index)].name + "@" + std::to_string(index));
    }));
    EXPECT_EQ(seen, (Names{"X@1"}));

    // A hit inside a group is changed in place, up to the given list.
    ID<Shortcut> y = g.target.groupTarget()->members[0].id;
    // The callback receives the very vector that holds the hit, here the members of G, together
    // with an index into that vector. Erasing Y therefore shortens G inside list, while the local
    // g, from which list was copied, keeps its two members.
    EXPECT_TRUE(Library::inList(y, list, [](std::vector<Shortcut>& in, std::int64_t index) {
        in.erase(in.begin() + index);
    }));
    EXPECT_EQ(shape(list), "G[X nested] X");

    // With no hit the callback is not run, and the result false is how a caller learns that
    // nothing was changed.
    bool ran = false;
    EXPECT_FALSE(Library::inList(ID<Shortcut>::make(), list, [&](std::vector<Shortcut>&, std::int64_t) { ran = true; }));
    EXPECT_FALSE(ran);
}

using TreeEdits = SampleTree;

// A group is added together with its members, and the id returned is the one the shortcut came
// with, not a new one.
TEST_F(TreeEdits, AddAppendsAtTheTopLevel) {
    Shortcut e = groupShortcut("E", {appShortcut("F")});
    EXPECT_EQ(library.add(e), e.id);
    EXPECT_EQ(tree(), "A G[C H[D]] B E[F]");
}

// Ids must be unique in the whole tree, so add() has to compare everything inside the new shortcut
// with everything already held, at any depth. In the last row the clash is G's id two levels below
// E. A refusal is a nullopt, and the tree must then be exactly as it was, with no part of the new
// group added.
TEST_F(TreeEdits, AddRefusesAnIDTheTreeHolds) {
    struct Row {
        const char* name;
        Shortcut shortcut;
    };
    const Row rows[] = {
        {"its own id", sameID(d, "D again", Target::divider())},
        {"a member's id", groupShortcut("E", {appShortcut("F"), sameID(c, "C again", Target::divider())})},
        {"deep inside", groupShortcut("E", {groupShortcut("F", {sameID(g, "G again", Target::divider())})})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library before = library;
        EXPECT_EQ(library.add(row.shortcut), std::nullopt);
        EXPECT_EQ(library, before);
    }
}

// The shortcut is found by its id and replaced whole. H keeps its place behind C, but its members
// come from the new value, so D is gone and E is there instead.
TEST_F(TreeEdits, UpdateReplacesAtItsPlace) {
    Shortcut renamed = h;
    renamed.name = "H2";
    renamed.target = Target::group(GroupTarget({appShortcut("E")}));
    library.update(renamed);
    EXPECT_EQ(tree(), "A G[C H2[E]] B");

    Library before = library;
    // An unknown id is ignored; update() does not fall back to adding.
    library.update(appShortcut("Stranger"));
    EXPECT_EQ(library, before);
}

TEST_F(TreeEdits, DuplicateInsertsACopyRightAfter) {
    auto copyOfC = library.duplicate(c.id);
    ASSERT_TRUE(copyOfC);
    EXPECT_NE(*copyOfC, c.id);
    // The copy goes into the same list as its source, right behind it, so a duplicated member
    // stays in its group.
    EXPECT_EQ(tree(), "A G[C C copy H[D]] B");
    EXPECT_EQ(library.members(g.id)[1].id, *copyOfC);

    auto copyOfG = library.duplicate(g.id);
    ASSERT_TRUE(copyOfG);
    // Just the duplicated shortcut gets " copy" after its name. Inside the new group the names are
    // taken over as they are: the "C copy" there is the member made above, not a newly renamed C.
    EXPECT_EQ(tree(), "A G[C C copy H[D]] G copy[C C copy H[D]] B");
    // Nothing in the copy shares an id with the source.
    std::unordered_set<ID<Shortcut>> ids;
    // insert() reports false in second for an id already in the set, so a single shared id
    // anywhere in the tree fails here and names its shortcut.
    for (const Shortcut& shortcut : library.allShortcuts()) EXPECT_TRUE(ids.insert(shortcut.id).second) << shortcut.name;

    EXPECT_EQ(library.duplicate(ID<Shortcut>::make()), std::nullopt);
}

// A blank name must not become " copy", which would put text on a shortcut that had none.
TEST(TreeEditsNames, DuplicateKeepsAnEmptyNameEmpty) {
    Shortcut blank = appShortcut("");
    Library library(1, {blank});
    ASSERT_TRUE(library.duplicate(blank.id));
    EXPECT_EQ(names(library.shortcuts), (Names{"", ""}));
}

// No member moves up to take the place of a removed group: C, H and D go with G. Removing an
// unknown id changes nothing.
TEST_F(TreeEdits, RemoveTakesEverythingInside) {
    library.remove(g.id);
    EXPECT_EQ(tree(), "A B");
    for (ID<Shortcut> id : {c.id, h.id, d.id}) EXPECT_EQ(library.find(id), std::nullopt);

    Library before = library;
    library.remove(ID<Shortcut>::make());
    EXPECT_EQ(library, before);
}

// Unlike find(), which stops at the first occurrence, removal goes through the whole list and all
// nested groups. X disappears from the top level, from G and from L two levels down. L is left
// empty and stays in K, because a group is not removed for having lost its last member.
TEST(TreeEditsUnrepaired, RemoveTakesEveryOccurrence) {
    Shortcut x = appShortcut("X");
    std::vector<Shortcut> list{x, groupShortcut("G", {sameID(x, "X1", Target::divider()), appShortcut("Y")}),
                               groupShortcut("K", {groupShortcut("L", {sameID(x, "X2", Target::divider())})})};
    Library::remove(x.id, list);
    EXPECT_EQ(shape(list), "G[Y] K[L[]]");
}

// The position is limited to the range from 0 to the number of members. G has two, so 99 is taken
// as 2 and appends, while -3 is taken as 0. The two extreme values guard against arithmetic on the
// position that would overflow before it is limited.
TEST_F(TreeEdits, AddMemberAtAPosition) {
    struct Row {
        const char* name;
        std::optional<std::int64_t> position;
        const char* expected;
    };
    const Row rows[] = {
        {"absent appends", std::nullopt, "A G[C H[D] E] B"},
        {"past the end appends", 99, "A G[C H[D] E] B"},
        {"the largest position appends", std::numeric_limits<std::int64_t>::max(), "A G[C H[D] E] B"},
        {"0 puts it first", 0, "A G[E C H[D]] B"},
        {"1 between", 1, "A G[C E H[D]] B"},
        {"below 0 puts it first", -3, "A G[E C H[D]] B"},
        {"the smallest position puts it first", std::numeric_limits<std::int64_t>::min(), "A G[E C H[D]] B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row edits its own copy, so the expected trees all start from the same two members.
        Library edited = library;
        edited.addMember(appShortcut("E"), g.id, row.position);
        EXPECT_EQ(shape(edited.shortcuts), row.expected);
    }
    // The group may itself be nested, and a new member may be a group with members. Leaving out
    // the position appends.
    library.addMember(groupShortcut("E", {appShortcut("F")}), h.id);
    EXPECT_EQ(tree(), "A G[C H[D E[F]]] B");
}

// When several things are wrong at once, the error says which check comes first: the group must
// exist, then it must be a group, then the ids must be new. The rows named "before a duplicate"
// break two rules each and so fix that order.
TEST_F(TreeEdits, AddMemberFailuresInTheirOrder) {
    using K = LibraryError::Kind;
    ID<Shortcut> unknown = ID<Shortcut>::make();
    // E has a fresh id and only its member clashes, so a check of the top id alone would miss it.
    Shortcut withD = groupShortcut("E", {sameID(d, "D again", Target::divider())});
    struct Row {
        const char* name;
        Shortcut shortcut;
        ID<Shortcut> group;
        K expected;
    };
    const Row rows[] = {
        {"unknown group", appShortcut("E"), unknown, K::unknownShortcut},
        {"unknown group before a duplicate", withD, unknown, K::unknownShortcut},
        {"not a group", appShortcut("E"), a.id, K::notAGroup},
        {"not a group before a duplicate", withD, a.id, K::notAGroup},
        {"a member has D's id", withD, g.id, K::duplicateID},
        {"its own id is in the tree", sameID(b, "B again", Target::divider()), h.id, K::duplicateID},
        {"the group itself", g, g.id, K::duplicateID},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library before = library;
        // The error is caught by hand so that its kind can be compared; a call that returns
        // without throwing is recorded as a failure.
        try {
            library.addMember(row.shortcut, row.group, 0);
            ADD_FAILURE() << "no error";
        } catch (const LibraryError& error) {
            EXPECT_EQ(error, LibraryError(row.expected));
        }
        // The checks must be finished before the first change, or a throw would leave a
        // half-edited tree.
        EXPECT_EQ(library, before);
    }
}

TEST(LibraryError, CasesCompareByKind) {
    using K = LibraryError::Kind;
    EXPECT_EQ(LibraryError(K::notAGroup), LibraryError(K::notAGroup));
    EXPECT_NE(LibraryError(K::notAGroup), LibraryError(K::duplicateID));
    // Equal errors must have equal hashes, or lookups in hashed containers would miss them.
    EXPECT_EQ(std::hash<LibraryError>{}(LibraryError(K::duplicateID)), std::hash<LibraryError>{}(LibraryError(K::duplicateID)));
    EXPECT_STREQ(LibraryError(K::unknownShortcut).what(), "unknownShortcut");
}

TEST_F(TreeEdits, MoveShortcutsAndMembers) {
    // In a list of three, offset 3 is the end, so A goes behind B. Offsets below 0 count as the
    // front: -4 brings A back from index 2 to index 0.
    library.moveShortcuts({0}, 3);
    EXPECT_EQ(tree(), "G[C H[D]] B A");
    library.moveShortcuts({2}, -4);
    EXPECT_EQ(tree(), "A G[C H[D]] B");
    library.moveMembers(g.id, {0}, 2);
    EXPECT_EQ(tree(), "A G[H[D] C] B");
    // C is now at index 1 of G and returns to the front. The smallest offset must be limited
    // without overflow, as in addMember().
    library.moveMembers(g.id, {1}, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(tree(), "A G[C H[D]] B");

    // An app and an unknown id have no members to move, and both calls are ignored. addMember()
    // throws in the same two situations.
    Library before = library;
    library.moveMembers(a.id, {0}, 1);
    library.moveMembers(ID<Shortcut>::make(), {0}, 1);
    EXPECT_EQ(library, before);
}

// A renewed bookmark replaces the old one and nothing else in the target: the app keeps its bundle
// id, and the file keeps the second value it was built with. The file lies inside Group, so the
// refresh must also reach nested shortcuts.
TEST(TreeEditsBookmarks, RefreshByKind) {
    const Bookmark old({1}, "/home/a/old"), renewed({2}, "/home/a/new");
    Shortcut app = appShortcut("App");
    Shortcut file(ID<Shortcut>::make(), "File", Target::file(FileTarget(old, "org.gnome.TextEditor")));
    Shortcut folder(ID<Shortcut>::make(), "Folder", Target::folder(FileTarget(old)));
    Shortcut web = webShortcut("Web");
    Shortcut group = groupShortcut("Group", {file});
    Library library(1, {app, group, folder, web});

    library.refreshBookmark(app.id, renewed);
    EXPECT_EQ(library.find(app.id)->target, Target::app(AppTarget("org.example.App", renewed)));
    library.refreshBookmark(file.id, renewed);
    EXPECT_EQ(library.find(file.id)->target, Target::file(FileTarget(renewed, "org.gnome.TextEditor")));
    library.refreshBookmark(folder.id, renewed);
    EXPECT_EQ(library.find(folder.id)->target, Target::folder(FileTarget(renewed)));

    // A web page and a group have no bookmark to renew, so they stay as they are, and so does the
    // tree for an unknown id.
    Library before = library;
    library.refreshBookmark(web.id, renewed);
    library.refreshBookmark(group.id, renewed);
    library.refreshBookmark(ID<Shortcut>::make(), renewed);
    EXPECT_EQ(library, before);
}

TEST_F(TreeEdits, PageSizesAndLastAddressOfWebTargetsOnly) {
    library.setPopoverSize(d.id, ContentSize(100, 100));
    library.setWindowSize(d.id, ContentSize(5000, 200));
    library.setLastVisitedURL(d.id, URL::parse("https://d.example/later"));
    // Read after all three setters, so this also shows that a later setter does not undo an
    // earlier one.
    URLTarget web = webTarget(library, d.id);
    // Stored as they come; only resolving clamps.
    EXPECT_EQ(web.popoverSize, ContentSize(100, 100));
    EXPECT_EQ(web.windowSize, ContentSize(5000, 200));
    EXPECT_EQ(web.lastVisitedURL, URL::parse("https://d.example/later"));

    library.setPopoverSize(d.id, std::nullopt);
    library.setWindowSize(d.id, std::nullopt);
    library.setLastVisitedURL(d.id, std::nullopt);
    // nullopt clears a value. Comparing the whole shortcut with the fixture's D shows that the
    // setters leave no trace in the other fields.
    EXPECT_EQ(library.find(d.id), d);

    // A is an app, G a group and the third id unknown. None of them can hold page settings, so the
    // calls are dropped without an error.
    Library before = library;
    library.setPopoverSize(a.id, ContentSize(400, 400));
    library.setWindowSize(g.id, ContentSize(400, 400));
    library.setLastVisitedURL(ID<Shortcut>::make(), URL::parse("https://x.example/"));
    EXPECT_EQ(library, before);
}

// Forgetting an account must reach pages in nested groups, here Deep inside H inside G. The pages
// themselves stay, and Deep remains private without an account. A page left behind with the old id
// would be reported by validate() as a dangling session.
TEST(TreeEditsAccounts, ForgetClearsTheAccountAtEveryDepth) {
    ID<Session> gone = ID<Session>::make(), kept = ID<Session>::make();
    Shortcut top = webShortcut("Top", gone);
    Shortcut deep = webShortcut("Deep", gone, true);
    Shortcut other = webShortcut("Other", kept);
    Library library(1, {top, groupShortcut("G", {groupShortcut("H", {deep}), other}), appShortcut("A")});

    library.forget(gone);
    EXPECT_EQ(webTarget(library, top.id).sessionID, std::nullopt);
    EXPECT_EQ(webTarget(library, deep.id).sessionID, std::nullopt);
    EXPECT_TRUE(webTarget(library, deep.id).isPrivate);
    EXPECT_EQ(library.find(other.id), other);
    EXPECT_EQ(library.sessionIDsInUse(), (std::unordered_set<ID<Session>>{kept}));
}

// copy() keeps the name unchanged; adding " copy" is left to Library::duplicate(). Each shortcut
// in the subtree needs a new id, not just the outer group, because ids must be unique across the
// whole tree.
TEST(ShortcutCopy, FreshIDsEverywhereAndEverythingElseKept) {
    Shortcut source = groupShortcut("G", {appShortcut("C"), groupShortcut("H", {webShortcut("D")})});
    source.icon = IconOverride::symbol("star");
    source.iconOpacity = 0.5;
    source.isInMenuBar = false;
    Shortcut copy = source.copy();

    EXPECT_EQ(shape({copy}), "G[C H[D]]");
    EXPECT_EQ(copy.icon, source.icon);
    EXPECT_EQ(copy.iconOpacity, 0.5);
    EXPECT_FALSE(copy.isInMenuBar);
    auto before = Library::flatten(source), after = Library::flatten(copy);
    // The loop indexes both lists by i, so a difference in length has to end the test here.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_NE(before[i].id, after[i].id);
        EXPECT_EQ(after[i].name, before[i].name);
        // The target of a group contains its members, whose ids have just changed, so the two
        // targets cannot be equal. Groups are covered by the shape above and by their members' own
        // rows.
        if (!before[i].isGroup()) {
            EXPECT_EQ(after[i].target, before[i].target);
        }
    }
}
