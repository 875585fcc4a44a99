// Reviewing proposed bars: destinations, each shortcut with its group
// members, placements, removals, and the library targets proposed targets
// become.
#include "Proposal/LibraryPlace.hpp"
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

#include "kit/Library/TreeHelpers.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Bar 1 "Main" (showing):
//   Mail (1), Tools (2) [Calc (3), Docs (4)], Notes (5) file, Work (6) [Site (7)], divider (8)
// Bar 2 "Other": Shared (20) file. Bar 3 "Unread": no library.
class Review : public ::testing::Test {
protected:
    // A test may change these shortcuts before it asks for a review, and several replace an entry
    // by its index: 0 is Mail and 3 is Work. GoogleTest builds a new fixture for each test, so
    // such changes do not reach the next one.
    Library main = Library(1, {web(1, "Mail", "https://mail.example/"), group(2, "Tools", {app(3, "Calc"), web(4, "Docs")}),
                               file(5, "Notes", "/home/a/notes.txt"), group(6, "Work", {web(7, "Site")}),
                               Shortcut(id(8), "", Target::divider())});
    Library other = Library(1, {file(20, "Shared", "/home/a/shared.txt")});
    // Supplies the reach and the verifier that a review takes, and records in asked the paths the
    // reach was asked for. A test that compares asked has to clear it first if an earlier review
    // used the same fixture.
    Access access;

    // Built anew on each call from main and other, so a change to main has an effect only if it is
    // made before this call.
    LibrarySnapshot snapshot(std::vector<Session> sessions = {}) const {
        return LibrarySnapshot({bar(1, "Main"), bar(2, "Other"), bar(3, "Unread")}, id<Bar>(1),
                               {{id<Bar>(1), main}, {id<Bar>(2), other}}, std::move(sessions));
    }
    ProposalReview review(const Proposal& p, const LibrarySnapshot& s) { return p.review(s, access.reach(), access.verify()); }
    ProposalReview review(const Proposal& p) { return review(p, snapshot()); }
    // The review of one proposed bar.
    BarReview reviewBar(std::vector<ProposedShortcut> shortcuts, std::vector<ID<Shortcut>> removals = {},
                        BarDestination destination = BarDestination::existing(id<Bar>(1))) {
        // One proposed bar gives one bar review. If that were missing, at() would throw and fail
        // the test instead of reading past the end.
        Proposal p;
        p.bars = {ProposedBar(std::move(destination), std::move(shortcuts), std::move(removals))};
        return review(p).bars.at(0);
    }
    // The one item of the shortcut with the id.
    static const ItemReview& itemOf(const BarReview& bar, int n) {
        // Returns the first item with the id. Where an id is repeated on a bar, the later items
        // have to be read by index. The reference points into the bar, so the bar has to outlive
        // it.
        for (const ItemReview& item : bar.items) {
            if (item.id == id(n)) return item;
        }
        // Static, so that the reference returned after a failed search remains valid. ADD_FAILURE
        // records the failure and lets the function go on to its return.
        static ItemReview none;
        ADD_FAILURE() << "no item " << n;
        return none;
    }
    // Writes each item as its verdict's kind and its depth, such as "added@1" for a new member of
    // a top-level group. The reason for a refusal is not in the text, so tests that care about it
    // compare the verdict as well.
    static std::vector<std::string> verdicts(const BarReview& bar) {
        std::vector<std::string> out;
        for (const ItemReview& item : bar.items) {
            out.push_back(std::string(rawValue(item.verdict.kind())) + "@" + std::to_string(item.depth));
        }
        return out;
    }
};

} // namespace

TEST_F(Review, Destinations) {
    // Bar 1 is active and has a library here but is missing from the bar list. Naming it by id is
    // refused as unknown, while reaching it as the active bar works and merely leaves its name
    // empty.
    LibrarySnapshot unlistedActive({bar(2, "Other")}, id<Bar>(1), {{id<Bar>(1), main}}, {});
    LibrarySnapshot noActive({bar(1, "Main")}, std::nullopt, {{id<Bar>(1), main}}, {});
    struct Row {
        const char* name;
        BarDestination destination;
        LibrarySnapshot snapshot;
        std::string barName;
        std::optional<ID<Bar>> barID;
        bool isNew;
        std::optional<Refusal> refusal;
    };
    // The bar id is reported even when the bar is refused, as long as the destination leads to
    // one. It is empty for a new bar and when no bar is active. A bar that is refused, or active
    // but unlisted, has an empty name.
    const Row rows[] = {
        {"existing", BarDestination::existing(id<Bar>(2)), snapshot(), "Other", id<Bar>(2), false, std::nullopt},
        {"existing without a library", BarDestination::existing(id<Bar>(3)), snapshot(), "", id<Bar>(3), false,
         Refusal::unreadableBar},
        {"existing not listed", BarDestination::existing(id<Bar>(1)), unlistedActive, "", id<Bar>(1), false,
         Refusal::unknownBar},
        {"active", BarDestination::active(), snapshot(), "Main", id<Bar>(1), false, std::nullopt},
        {"active without an active bar", BarDestination::active(), noActive, "", std::nullopt, false, Refusal::unknownBar},
        {"active not listed", BarDestination::active(), unlistedActive, "", id<Bar>(1), false, std::nullopt},
        {"new without a name", BarDestination::newBar(""), snapshot(), "", std::nullopt, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Proposal p;
        // One shortcut to add and one to remove, so an accepted bar has items to show whatever its
        // library holds: a removal it cannot find still gives a refused item.
        p.bars = {ProposedBar(row.destination, {proposed(web(30, "New"))}, {id(1)})};
        access.asked.clear();
        BarReview bar = review(p, row.snapshot).bars.at(0);
        EXPECT_EQ(bar.destination, row.destination);
        EXPECT_EQ(bar.name, row.barName);
        EXPECT_EQ(bar.barID, row.barID);
        EXPECT_EQ(bar.isNew, row.isNew);
        EXPECT_EQ(bar.refusal, row.refusal);
        // A refused bar reviews none of its shortcuts, and an accepted one reviews them. The check
        // compares the two conditions and so covers both directions.
        EXPECT_EQ(bar.items.empty(), row.refusal.has_value());
    }
}

TEST_F(Review, NewBarsReviewAgainstAnEmptyLibrary) {
    // Ids 1 and 4 are in use on Main, which does not matter to a new bar: 1 is added and the
    // removal of 4 finds nothing. Page 31 is refused although group 30 comes just before it,
    // because a placement looks for its group in the library and not among the proposed shortcuts.
    BarReview bar = reviewBar({proposed(web(1, "Mail")), proposedGroup(30, "G", {}),
                               proposed(web(31, "In G"), Placement::inGroup(id(30)))},
                              {id(4)}, BarDestination::newBar(""));
    EXPECT_EQ(verdicts(bar), (std::vector<std::string>{"added@0", "added@0", "refused@0", "refused@0"}));
    EXPECT_EQ(itemOf(bar, 31).verdict, Verdict::refused(Refusal::unknownGroup));
    EXPECT_EQ(itemOf(bar, 4).verdict, Verdict::refused(Refusal::unknownShortcut));
}

TEST_F(Review, ARefusedRemovalNamedOnlyByItsIdTakesItsNameFromTheBarThatHoldsIt) {
    struct Row {
        const char* name;
        int removed;
        std::string proposedName;
        std::string shownName;
        Target::Kind kind;
    };
    // Finding the shortcut on another bar only helps to label the row, and the removal stays
    // refused. A name from the proposal wins over that lookup, and the kind is then the default
    // url, although Shared (20) is a file. With neither source the name stays empty.
    const Row rows[] = {
        {"on another bar", 20, "", "Shared", Target::Kind::file},
        {"on another bar, named by the proposal", 20, "Old name", "Old name", Target::Kind::url},
        {"on no bar", 99, "", "", Target::Kind::url},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Proposal p;
        p.bars = {ProposedBar(BarDestination::existing(id<Bar>(1)), {}, {id(row.removed)})};
        if (!row.proposedName.empty()) p.bars[0].removalNames.emplace(id(row.removed), row.proposedName);
        BarReview bar = review(p).bars.at(0);
        const ItemReview& item = itemOf(bar, row.removed);
        EXPECT_EQ(item.verdict, Verdict::refused(Refusal::unknownShortcut));
        EXPECT_EQ(item.name, row.shownName);
        EXPECT_EQ(item.kind, row.kind);
    }
}

TEST_F(Review, BarsAreReviewedIndependently) {
    Proposal p;
    ProposedShortcut mail = renamed(web(1, "Mail"), "Post");
    // Both entries lead to bar 1, once as the active bar and once by id. The same rename counts as
    // changed in both: the second entry neither sees the first one's result nor treats the
    // repeated id as a duplicate.
    p.bars = {ProposedBar(BarDestination::active(), {mail}), ProposedBar(BarDestination::existing(id<Bar>(1)), {mail})};
    ProposalReview r = review(p);
    EXPECT_EQ(r.bars[0].items[0].verdict, Verdict::changed());
    EXPECT_EQ(r.bars[1].items[0].verdict, Verdict::changed());
}

TEST_F(Review, ItemVerdicts) {
    // The proposed shortcut is reviewed alone on bar 1. The name, kind and placement of the
    // resulting item are checked against the proposal itself, so a row lists only the verdict and
    // the field changes.
    struct Row {
        const char* name;
        ProposedShortcut proposed;
        Verdict verdict;
        std::vector<FieldChange> changes;
    };
    auto divider = ProposedShortcut(id(30), "", ProposedTarget::divider());
    // Positions count from 0 and their texts from 1: Docs at position 9 reads "at 10", and the
    // position is not cut down to the group's two members. Without a placement a shortcut stays
    // where it is. A placement without a position is satisfied by being in the right group. Groups
    // are looked up in the library, so a new group placed into itself fails as unknown, and a page
    // placed into itself fails as not a group before the question of nesting comes up. The
    // ideographic space is trimmed from names, a line break is not.
    const Row rows[] = {
        {"new shortcut", proposed(web(30, "New")), Verdict::added(), {}},
        {"blank name", renamed(web(30, "x"), " \t\u3000"), Verdict::refused(Refusal::emptyName), {}},
        {"a line break is a name", renamed(web(30, "x"), "\n"), Verdict::added(), {}},
        {"divider without a name", divider, Verdict::added(), {}},
        {"identical, inside a group, no placement", proposed(web(4, "Docs")), Verdict::unchanged(), {}},
        {"inside a group, placed at the top", proposed(web(4, "Docs"), Placement::top()), Verdict::moved(),
         {{"Place", "In \u201CTools\u201D", "On the bar"}}},
        {"renamed and placed at the top", renamed(web(4, "Docs"), "Doc", Placement::top()), Verdict::changed(),
         {{"Name", "Docs", "Doc"}, {"Place", "In \u201CTools\u201D", "On the bar"}}},
        {"placed where it stands", proposed(web(4, "Docs"), Placement::inGroup(id(2), 1)), Verdict::unchanged(), {}},
        {"placed in its group without a position", proposed(app(3, "Calc"), Placement::inGroup(id(2))),
         Verdict::unchanged(), {}},
        {"placed past the end of its siblings", proposed(web(4, "Docs"), Placement::inGroup(id(2), 9)), Verdict::moved(),
         {{"Place", "In \u201CTools\u201D", "In \u201CTools\u201D, at 10"}}},
        {"top-level placement at its index", proposed(web(1, "Mail", "https://mail.example/"), Placement::top(0)),
         Verdict::unchanged(), {}},
        {"into a group from the top", proposed(web(1, "Mail", "https://mail.example/"), Placement::inGroup(id(6), 0)),
         Verdict::moved(), {{"Place", "On the bar", "In \u201CWork\u201D, at 1"}}},
        {"into an unknown group", proposed(web(30, "New"), Placement::inGroup(id(99))),
         Verdict::refused(Refusal::unknownGroup), {}},
        {"into a web page", proposed(web(30, "New"), Placement::inGroup(id(1))), Verdict::refused(Refusal::notAGroup), {}},
        {"existing group into itself", proposed(group(2, "Tools", {}), Placement::inGroup(id(2))),
         Verdict::refused(Refusal::groupInsideItself), {}},
        {"existing page into itself", proposed(web(1, "Mail"), Placement::inGroup(id(1))),
         Verdict::refused(Refusal::notAGroup), {}},
        {"new shortcut into itself", proposed(group(30, "G", {}), Placement::inGroup(id(30))),
         Verdict::refused(Refusal::unknownGroup), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BarReview bar = reviewBar({row.proposed});
        const ItemReview& item = bar.items.at(0);
        EXPECT_EQ(item.verdict, row.verdict);
        EXPECT_EQ(item.changes, row.changes);
        // The item shows what was proposed even when it is refused, so the blank name is still
        // there with its spaces.
        EXPECT_EQ(item.name, row.proposed.name);
        EXPECT_EQ(item.kind, row.proposed.target.kind());
        EXPECT_EQ(item.placement, row.proposed.placement);
        // An item carries a shortcut exactly when its verdict writes one. Code that applies a
        // review has to look at this before it reads the shortcut.
        bool carries = row.verdict.writes();
        EXPECT_EQ(item.shortcut.has_value(), carries);
        if (carries) {
            EXPECT_EQ(item.shortcut->id, row.proposed.id);
            EXPECT_EQ(item.shortcut->name, row.proposed.name);
        }
    }
}

TEST_F(Review, GroupInsideOneOfItsOwnGroups) {
    // Work holds Inner; placing Work inside Inner would put it inside itself.
    main.shortcuts[3] = group(6, "Work", {group(9, "Inner", {})});
    // Comparing the group's id with the destination's is not enough here, because 6 and 9 differ.
    // The check has to follow the nesting between the two.
    BarReview bar = reviewBar({proposed(main.shortcuts[3], Placement::inGroup(id(9)))});
    EXPECT_EQ(bar.items[0].verdict, Verdict::refused(Refusal::groupInsideItself));
}

TEST_F(Review, DuplicatesOnOneBar) {
    // Unlike repeated moves or bar removals, a repeated id on a bar keeps a row and is refused.
    // Proposed shortcuts come first and removals after them, in the order given. The first use of
    // an id claims it, so the removal of 30 collides with the shortcut added under that id.
    BarReview bar = reviewBar({proposed(web(30, "New")), proposed(web(30, "Again"), Placement::top(3))},
                              {id(30), id(1), id(1), id(98), id(98)});
    EXPECT_EQ(verdicts(bar), (std::vector<std::string>{"added@0", "refused@0", "refused@0", "removed@0", "refused@0",
                                                        "refused@0", "refused@0"}));
    EXPECT_EQ(bar.items[1].verdict, Verdict::refused(Refusal::duplicate));
    // A refused duplicate still shows the placement that was written on it.
    EXPECT_EQ(bar.items[1].placement, Placement::top(3));
    // A removal of a proposed id; then a repeated removal; then a missing id twice.
    EXPECT_EQ(bar.items[2].verdict, Verdict::refused(Refusal::duplicate));
    // The library has no shortcut 30, and the removal does not borrow the name "New" from the
    // proposed one.
    EXPECT_EQ(bar.items[2].name, "");
    EXPECT_EQ(bar.items[2].kind, Target::Kind::url);
    EXPECT_EQ(bar.items[4].verdict, Verdict::refused(Refusal::duplicate));
    EXPECT_EQ(bar.items[4].name, "Mail");
    // A missing id is claimed by its first removal too, which is why the next item is a duplicate
    // and not unknown once more.
    EXPECT_EQ(bar.items[5].verdict, Verdict::refused(Refusal::unknownShortcut));
    EXPECT_EQ(bar.items[6].verdict, Verdict::refused(Refusal::duplicate));
    for (int i : {5, 6}) {
        EXPECT_EQ(bar.items[i].name, "");
        EXPECT_EQ(bar.items[i].kind, Target::Kind::url);
    }
    // A removal of a proposed id the library holds shows the library's name and kind.
    BarReview again = reviewBar({proposed(app(3, "Calc"))}, {id(3)});
    EXPECT_EQ(again.items[1].verdict, Verdict::refused(Refusal::duplicate));
    EXPECT_EQ(again.items[1].name, "Calc");
    EXPECT_EQ(again.items[1].kind, Target::Kind::app);
}

TEST_F(Review, Removals) {
    // Deep contains A, Inner and B, so its note says 3: the count goes through nested groups and
    // includes them. These groups have to be added before reviewBar, which takes its copy of main
    // when called.
    main.shortcuts.push_back(group(40, "Deep", {web(41, "A"), group(42, "Inner", {web(43, "B")})}));
    main.shortcuts.push_back(group(44, "Empty", {}));
    BarReview bar = reviewBar({}, {id(40), id(6), id(44), id(1), id(4)});
    std::vector<std::optional<std::string>> notes;
    for (const ItemReview& item : bar.items) {
        EXPECT_EQ(item.verdict, Verdict::removed());
        EXPECT_FALSE(item.shortcut);
        EXPECT_FALSE(item.placement);
        notes.push_back(item.note);
    }
    // One item gets the singular text. The empty group has no note, and neither do Mail and Docs,
    // which are not groups.
    EXPECT_EQ(notes, (std::vector<std::optional<std::string>>{"The 3 items inside it go too.", "The item inside it goes too.",
                                                              std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(bar.items[4].name, "Docs"); // a member is removed by its id too
}

TEST_F(Review, GroupMembersBuildOnTheLibraryGroup) {
    // Tools holds Calc and Docs; the proposal changes Docs and adds New.
    BarReview bar = reviewBar({proposedGroup(2, "Tools", {renamed(web(4, "Docs"), "Docs!"), proposed(web(30, "New"))})});
    // Calc gets no item: the review lists the proposed members, not the merged group.
    EXPECT_EQ(verdicts(bar), (std::vector<std::string>{"changed@0", "changed@1", "added@1"}));
    ASSERT_TRUE(bar.items[0].shortcut);
    EXPECT_EQ(shape({*bar.items[0].shortcut}), "Tools[Calc Docs! New]");
    // The group's own row reports the number of members, from 2 to 3, while the rename of Docs is
    // reported on the row of Docs.
    EXPECT_EQ(bar.items[0].changes, (std::vector<FieldChange>{{"Members", "2", "3"}}));
    EXPECT_EQ(bar.items[1].changes, (std::vector<FieldChange>{{"Name", "Docs", "Docs!"}}));
    EXPECT_FALSE(bar.items[1].placement);
}

TEST_F(Review, AGroupWithAChangedMemberIsChanged) {
    struct Row {
        const char* name;
        std::vector<ProposedShortcut> members;
        std::optional<Placement> placement;
        std::vector<FieldChange> changes;
        std::optional<std::string> note;
        const char* written;
    };
    // The group has to be written when a member changes, even if none of its own fields do. The
    // note then explains a row that would otherwise show no difference. When the group has a
    // change of its own to show, as in the last row, the note is left out. The old place is
    // described without a position and the new position 0 reads "at 1".
    const Row rows[] = {
        {"own fields unchanged", {renamed(app(3, "Calc"), "Calculator")}, std::nullopt, {},
         "\u201CCalculator\u201D inside it changes.", "Tools[Calculator Docs]"},
        {"two members changed", {renamed(app(3, "Calc"), "Calculator"), renamed(web(4, "Docs"), "Docs!")},
         std::nullopt, {}, "\u201CCalculator\u201D and \u201CDocs!\u201D inside it change.",
         "Tools[Calculator Docs!]"},
        {"placed elsewhere as well", {renamed(app(3, "Calc"), "Calculator")}, Placement::top(0),
         {{"Place", "On the bar", "On the bar, at 1"}}, std::nullopt, "Tools[Calculator Docs]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BarReview bar = reviewBar({proposedGroup(2, "Tools", row.members, row.placement)});
        EXPECT_EQ(bar.items[0].verdict, Verdict::changed());
        EXPECT_EQ(bar.items[0].changes, row.changes);
        EXPECT_EQ(bar.items[0].note, row.note);
        ASSERT_TRUE(bar.items[0].shortcut);
        EXPECT_EQ(shape({*bar.items[0].shortcut}), row.written);
        // The bar as a whole has to count as work, or a change that lies only inside a group would
        // be passed over.
        EXPECT_TRUE(bar.writes());
    }
    // Two levels down the change still reaches the top, each group naming
    // its own member.
    main.shortcuts[3] = group(6, "Work", {group(9, "Inner", {web(10, "Leaf")})});
    // The rename of Leaf makes Inner changed, and that in turn makes Work changed. Each note names
    // the direct member, so Work speaks of Inner and not of Leaf.
    BarReview deep =
        reviewBar({proposedGroup(6, "Work", {proposedGroup(9, "Inner", {renamed(web(10, "Leaf"), "Leaf!")})})});
    EXPECT_EQ(verdicts(deep), (std::vector<std::string>{"changed@0", "changed@1", "changed@2"}));
    EXPECT_EQ(shape({*deep.items[0].shortcut}), "Work[Inner[Leaf!]]");
    EXPECT_EQ(deep.items[0].note, "\u201CInner\u201D inside it changes.");
    EXPECT_EQ(deep.items[1].note, "\u201CLeaf!\u201D inside it changes.");
    EXPECT_EQ(deep.items[2].note, std::nullopt);
}

TEST_F(Review, GroupMembersThatDoNotWrite) {
    // No proposed members: the library's members stay, and nothing changes.
    EXPECT_EQ(verdicts(reviewBar({proposedGroup(2, "Tools", {})})), (std::vector<std::string>{"unchanged@0"}));
    // A member out of reach is left out of the group written.
    BarReview bar = reviewBar({proposedGroup(30, "New", {proposedFile(31, "Secret", "/etc/shadow"), proposed(web(32, "A"))})});
    EXPECT_EQ(verdicts(bar), (std::vector<std::string>{"added@0", "needsAccess@1", "added@1"}));
    EXPECT_EQ(bar.items[1].verdict, Verdict::needsAccess("/etc/shadow"));
    EXPECT_EQ(shape({*bar.items[0].shortcut}), "New[A]");
    // A refused group's members get no items, and their ids stay free.
    BarReview refused = reviewBar({proposedGroup(30, " ", {proposed(web(31, "A"))}), proposed(web(31, "A"))});
    EXPECT_EQ(verdicts(refused), (std::vector<std::string>{"refused@0", "added@0"}));
}

TEST_F(Review, MembersDoNotTakeIdsFromElsewhereOnTheBar) {
    struct Row {
        const char* name;
        ProposedShortcut group;
    };
    // A member may use a new id or one its group already holds in the library. Each of these ids
    // stands elsewhere on the bar, and accepting it would put the same shortcut there twice. In
    // the last row Work would also end up inside its own member Inner.
    const Row rows[] = {
        {"a top-level shortcut as a member of a new group", proposedGroup(30, "New", {proposed(web(1, "Mail"))})},
        {"another group's member", proposedGroup(2, "Tools", {proposed(web(7, "Site"))})},
        {"the group's own parent", proposedGroup(9, "Inner", {proposedGroup(6, "Work", {})})},
    };
    // Gives Work two members, so that Inner has a parent that can be proposed wrongly as its
    // member. Mail and Tools keep their places.
    main.shortcuts[3] = group(6, "Work", {web(7, "Site"), group(9, "Inner", {})});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BarReview bar = reviewBar({row.group});
        ASSERT_EQ(bar.items.size(), 2u);
        EXPECT_EQ(bar.items[1].verdict, Verdict::refused(Refusal::duplicate));
        EXPECT_EQ(bar.items[1].depth, 1);
        // A refused member leaves its group as it was and must not make the group look changed.
        EXPECT_NE(bar.items[0].verdict, Verdict::changed());
    }
}

TEST_F(Review, PlacementsOfMembersAreNotUsed) {
    // Group 99 does not exist. A top-level shortcut with this placement would be refused, but a
    // member belongs to the group that lists it, so the placement is neither checked nor passed
    // on.
    ProposedShortcut member = proposed(web(31, "A"), Placement::inGroup(id(99), 2));
    BarReview bar = reviewBar({proposedGroup(30, "G", {member})});
    EXPECT_EQ(bar.items[1].verdict, Verdict::added());
    EXPECT_FALSE(bar.items[1].placement);
    // A refused member shows the placement written on it.
    ProposedShortcut blank = member;
    blank.name = "";
    BarReview refused = reviewBar({proposedGroup(30, "G", {blank})});
    EXPECT_EQ(refused.items[1].placement, Placement::inGroup(id(99), 2));
}

TEST_F(Review, PlaceTexts) {
    struct Row {
        const char* name;
        Placement placement;
        const char* text;
    };
    // The text shows the position plus one. For the largest 64-bit value that is
    // 9223372036854775808, which a signed 64-bit integer cannot hold, so adding one in that type
    // would overflow. Negative positions follow the same rule, with -3 read as -2. An unknown
    // group is described as the bar itself.
    const Row rows[] = {
        {"group with a position", Placement::inGroup(id(2), 4), "In \u201CTools\u201D, at 5"},
        {"top without a position", Placement::top(), "On the bar"},
        {"top at 2", Placement::top(2), "On the bar, at 3"},
        {"unknown group", Placement::inGroup(id(99)), "On the bar"},
        {"largest position", Placement::top(std::numeric_limits<std::int64_t>::max()), "On the bar, at 9223372036854775808"},
        {"negative position", Placement::top(-3), "On the bar, at -2"},
        {"smallest position", Placement::top(std::numeric_limits<std::int64_t>::min()),
         "On the bar, at -9223372036854775807"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LibraryPlace::describe(main, row.placement), row.text);
    }
    // Describes where a shortcut stands now, by its group or the bar and without a position. This
    // is the text shown as the old place in a change.
    EXPECT_EQ(LibraryPlace::describePlace(main, id(4)), "In \u201CTools\u201D");
    EXPECT_EQ(LibraryPlace::describePlace(main, id(1)), "On the bar");
    // A huge position is kept in the review as proposed.
    auto huge = Placement::top(std::numeric_limits<std::int64_t>::max());
    BarReview bar = reviewBar({proposed(web(1, "Mail", "https://mail.example/"), huge)});
    // Mail stands at position 0, so the huge position counts as a move even though it is far past
    // the end.
    EXPECT_EQ(bar.items[0].verdict, Verdict::moved());
    EXPECT_EQ(bar.items[0].placement, huge);
}

TEST_F(Review, ResolvingFilesAndFolders) {
    // Three bookmarks for the table: one signed by the fixture and used with another path, one put
    // together directly through the codec, and one whose data was signed for real.txt but which is
    // labelled shown.txt.
    Bookmark signedElsewhere = access.signedBookmark("/home/a/elsewhere.txt");
    Bookmark forged = Bookmark(BookmarkCodec::encode("/home/a/x", 1, 2, Bytes(32, 1)), "/home/a/x");
    Bookmark relabelled = Bookmark(access.signedBookmark("/home/a/real.txt").data, "/home/a/shown.txt");
    struct Row {
        const char* name;
        ProposedShortcut proposed;
        Verdict verdict;
        std::optional<Target> target;
        std::vector<std::string> asked;
    };
    // A file can be resolved by a bookmark that passes the verifier and matches its label, by the
    // bookmark of a library shortcut with the same path on either bar, or by asking the reach for
    // the path. The first two ask for nothing, as their empty lists show. A bookmark that fails is
    // dropped, and the path goes on as if there had been none. The library's bookmark serves even
    // when a folder replaces the file. The path is handed to the reach as written, with its ".."
    // left in.
    const Row rows[] = {
        {"own signed bookmark wins over the path", proposedFile(30, "F", "/home/a/other.txt", signedElsewhere),
         Verdict::added(), Target::file(FileTarget(signedElsewhere)), {}},
        {"a bookmark signed with another key is dropped", proposedFile(30, "F", "/granted/x", forged), Verdict::added(),
         Target::file(FileTarget(Bookmark({0x47}, "/granted/x"))), {"/granted/x"}},
        {"a signed bookmark showing another path is dropped", proposedFile(30, "F", "/home/a/shown.txt", relabelled),
         Verdict::needsAccess("/home/a/shown.txt"), std::nullopt, {"/home/a/shown.txt"}},
        {"a folder replacing the file at its path", ProposedShortcut(id(5), "Notes", ProposedTarget::folder("/home/a/notes.txt")),
         Verdict::changed(), Target::folder(FileTarget(bookmark("/home/a/notes.txt"))), {}},
        {"a path another bar's shortcut holds", proposedFile(30, "F", "/home/a/shared.txt"), Verdict::added(),
         Target::file(FileTarget(bookmark("/home/a/shared.txt"))), {}},
        {"a path in a granted folder", ProposedShortcut(id(30), "F", ProposedTarget::file("/granted/y", "org.gnome.TextEditor")),
         Verdict::added(), Target::file(FileTarget(Bookmark({0x47}, "/granted/y"), "org.gnome.TextEditor")),
         {"/granted/y"}},
        {"a path out of reach", proposedFile(30, "F", "/etc/../etc/shadow"), Verdict::needsAccess("/etc/../etc/shadow"),
         std::nullopt, {"/etc/../etc/shadow"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture is shared by the rows, so paths asked for by an earlier one would spoil the
        // comparison at the end.
        access.asked.clear();
        const ItemReview item = reviewBar({row.proposed}).items.at(0);
        EXPECT_EQ(item.verdict, row.verdict);
        if (row.target) {
            ASSERT_TRUE(item.shortcut);
            EXPECT_EQ(item.shortcut->target, *row.target);
        } else {
            EXPECT_FALSE(item.shortcut);
        }
        // Compares the whole list, so a needless request fails the row as well as a missing one.
        EXPECT_EQ(access.asked, row.asked);
    }
    // Without a verifier no bookmark of the document counts.
    Proposal p;
    // The bookmark is properly signed, but with no verifier to confirm it only the path is left,
    // and that is out of reach.
    p.bars = {ProposedBar(BarDestination::active(), {proposedFile(30, "F", "/home/a/q", access.signedBookmark("/home/a/q"))})};
    EXPECT_EQ(p.review(snapshot(), access.reach(), {}).bars[0].items[0].verdict, Verdict::needsAccess("/home/a/q"));
    // Two items with one path out of reach ask twice.
    access.asked.clear();
    reviewBar({proposedFile(30, "A", "/x"), proposedFile(31, "B", "/x")});
    EXPECT_EQ(access.asked, (std::vector<std::string>{"/x", "/x"}));
}

TEST_F(Review, ResolvingApps) {
    // The library's app has a bookmark as well as its id, which a proposed app made from an id
    // alone does not bring.
    main.shortcuts[0] = Shortcut(id(1), "Tool", Target::app(AppTarget("org.gnome.Calculator", bookmark("/usr/bin/calc"))));
    auto appTarget = [&](const char* bundleID) {
        // The new name makes the item changed, so that it carries a shortcut to read, whatever
        // happens to the app itself.
        return reviewBar({renamed(app(1, "x", bundleID), "Tool!")}).items[0].shortcut->target;
    };
    // The library's bookmark is kept as long as the app id stays the same. Under another id it
    // would point to the wrong program, so the Maps target goes without one.
    EXPECT_EQ(appTarget("org.gnome.Calculator"), Target::app(AppTarget("org.gnome.Calculator", bookmark("/usr/bin/calc"))));
    EXPECT_EQ(appTarget("org.gnome.Maps"), Target::app(AppTarget("org.gnome.Maps")));
}

TEST_F(Review, ResolvingWebPages) {
    Session work(id<Session>(1), "Work");
    URLTarget before = page("https://mail.example/");
    // These fields are set on the library's page to see which of them outlive a proposal that does
    // not set them itself.
    before.popoverSize = ContentSize{400, 700};
    before.windowSize = ContentSize{900, 800};
    before.lastVisitedURL = URL::parse("https://mail.example/inbox");
    before.userAgent = BrowserAgent::custom;
    before.customUserAgent = "Agent/7";
    main.shortcuts[0] = Shortcut(id(1), "Mail", Target::url(before));

    Proposal p;
    // Account 8 matches Work by name and account 9 is new. The third page below names account 7,
    // which is in neither list, so the three pages cover the three outcomes.
    p.sessions = {Session(id<Session>(8), "WORK"), Session(id<Session>(9), "Play")};
    // The copy is taken out within this statement, since urlTarget() points into a temporary that
    // is gone when the statement ends.
    URLTarget portable = ProposedTarget::url(before).portable().urlTarget()[0];
    portable.sessionID = id<Session>(8);
    // Differs from the library's 400 by 700, to show that a size the proposal does set wins over
    // the one in the library.
    portable.popoverSize = ContentSize{300, 300};
    URLTarget addedAccount = page("https://b.example/");
    addedAccount.sessionID = id<Session>(9);
    URLTarget noAccount = page("https://c.example/");
    noAccount.sessionID = id<Session>(7);
    p.bars = {ProposedBar(BarDestination::active(),
                          {ProposedShortcut(id(1), "Mail", ProposedTarget::url(portable)),
                           ProposedShortcut(id(30), "B", ProposedTarget::url(addedAccount)),
                           ProposedShortcut(id(31), "C", ProposedTarget::url(noAccount))})};
    BarReview bar = review(p, snapshot({work})).bars[0];

    const URLTarget& written = *bar.items[0].shortcut->target.urlTarget();
    EXPECT_EQ(written.sessionID, work.id); // matched by name
    EXPECT_EQ(written.popoverSize, (ContentSize{300, 300}));
    // The test sets neither the window size nor the last visited page on the portable copy, and
    // both must still come out as the library had them.
    EXPECT_EQ(written.windowSize, before.windowSize);
    EXPECT_EQ(written.lastVisitedURL, before.lastVisitedURL);
    // The agent text survives the round trip through a portable copy.
    EXPECT_EQ(written.customUserAgent, "Agent/7");
    EXPECT_EQ(written.userAgent, BrowserAgent::custom);
    // The new popover size is written but has no row of its own here. The account row gives names
    // and not ids, and a page without an account reads "Default".
    EXPECT_EQ(bar.items[0].changes, (std::vector<FieldChange>{{"Account", "Default", "Work"}}));
    // An account the proposal adds keeps its id.
    EXPECT_EQ(bar.items[1].shortcut->target.urlTarget()->sessionID, id<Session>(9));
    // One that neither the library nor the proposal has would leave the
    // page naming no account.
    EXPECT_EQ(bar.items[2].verdict, Verdict::refused(Refusal::unknownSession));
    EXPECT_FALSE(bar.items[2].shortcut);
}

TEST_F(Review, DifferenceRowsNameTheProposalsAccounts) {
    Proposal p;
    // The snapshot has no accounts at all, so the name "Play" in the row can come only from the
    // proposal. The address equals Mail's own, which leaves the account as the one difference.
    p.sessions = {Session(id<Session>(9), "Play")};
    URLTarget inPlay = page("https://mail.example/");
    inPlay.sessionID = id<Session>(9);
    p.bars = {ProposedBar(BarDestination::active(), {ProposedShortcut(id(1), "Mail", ProposedTarget::url(inPlay))})};
    EXPECT_EQ(review(p).bars[0].items[0].changes, (std::vector<FieldChange>{{"Account", "Default", "Play"}}));
}
