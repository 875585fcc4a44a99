// Editing a pending proposal in place, exporting bars and shortcuts as
// documents, and leaving entries out.
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

#include "kit/Library/CodingHelpers.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The shared starting point. Id 1 is in both bars under different names, which shows whether an
// edit touches one bar or both. The first bar nests two levels, G[A H[F] B], so F is reached
// through shortcuts[1], member 1, member 0.
Proposal twoBars() {
    Proposal p;
    p.title = "T";
    p.bars = {ProposedBar(BarDestination::active(),
                          {proposed(web(1, "X"), Placement::top(2)),
                           proposedGroup(2, "G", {proposed(web(3, "A")),
                                                  proposedGroup(4, "H", {proposedFile(5, "F", "/home/a/f")}),
                                                  proposed(web(6, "B"))})}),
              ProposedBar(BarDestination::existing(id<Bar>(1)), {proposed(web(1, "X on two"))})};
    return p;
}

// Needs a shortcut with a URL target, because urlTarget() is dereferenced directly. The shortcut
// is taken by value, so the caller's copy stays as it was.
Shortcut inAccount(Shortcut s, ID<Session> account) {
    s.target.urlTarget()->sessionID = account;
    return s;
}

} // namespace

TEST(ProposalEdit, Replace) {
    Proposal p = twoBars();
    // An id that is nowhere in the proposal gives false and leaves the proposal equal to what it
    // was.
    EXPECT_FALSE(p.replace(web(99, "Nobody")));
    EXPECT_EQ(p, twoBars());

    // The first bar's entry only; its placement stays.
    Shortcut edited = app(1, "X app", "org.gnome.Maps");
    edited.icon = IconOverride::emoji("M");
    ASSERT_TRUE(p.replace(edited));
    EXPECT_EQ(p.bars[0].shortcuts[0], ProposedShortcut(edited, Placement::top(2)));
    EXPECT_EQ(p.bars[1].shortcuts[0].name, "X on two");

    // A member: the group and the other members stay in order.
    Proposal q = twoBars();
    // B is the third member of G, so the new name must appear at index 2 with A still at index 0.
    ASSERT_TRUE(q.replace(web(6, "B!")));
    const auto& members = q.bars[0].shortcuts[1].target.members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "A");
    EXPECT_EQ(members[2].name, "B!");

    // A group replaced whole by an edited group of other members.
    Proposal r = twoBars();
    // The members A, H and B go with the old content; replace does not merge member lists. The new
    // member C comes from a library shortcut and so has no placement.
    ASSERT_TRUE(r.replace(group(2, "G!", {web(7, "C")})));
    EXPECT_EQ(r.bars[0].shortcuts[1], ProposedShortcut(group(2, "G!", {web(7, "C")})));
    EXPECT_FALSE(r.bars[0].shortcuts[1].target.members()[0].placement);
}

// reach gives a file or folder entry the bookmark the user chose for it. It finds the entry at any
// depth and returns whether it changed one.
TEST(ProposalEdit, Reach) {
    // The bookmark shows another path than the entry does, so the test can tell which of the two
    // is kept.
    Bookmark chosen({5}, "/home/a/moved/f");
    Proposal p = twoBars();
    // F is turned into a folder with an app to open it, to show that both the kind and the app
    // survive.
    p.bars[0].shortcuts[1].target.groupMembers()->at(1).target.groupMembers()->at(0).target =
        ProposedTarget::folder("/home/a/f", "org.gnome.Nautilus");
    ASSERT_TRUE(p.reach(id(5), chosen));
    const ProposedShortcut& f = p.bars[0].shortcuts[1].target.members()[1].target.members()[0];
    // The path now follows the chosen bookmark's display path, and the bookmark is stored with it.
    EXPECT_EQ(f.target, ProposedTarget::folder("/home/a/moved/f", "org.gnome.Nautilus", chosen));
    EXPECT_EQ(p.bars[0].shortcuts[1].name, "G");

    Proposal q = twoBars();
    q.bars[0].shortcuts.push_back(proposed(app(8, "App")));
    q.bars[0].shortcuts.push_back(ProposedShortcut(id(9), "", ProposedTarget::divider()));
    // A web page, an app, a divider, a group and an unknown id: none is a file or folder entry, so
    // each returns false with the proposal unchanged.
    for (int n : {1, 8, 9, 2, 99}) {
        SCOPED_TRACE(n);
        Proposal before = q;
        EXPECT_FALSE(q.reach(id(n), chosen));
        EXPECT_EQ(q, before);
    }
}

TEST(ProposalExport, Bars) {
    // A is used only by a member inside a group, B by a page in each of two bars, and C by
    // nothing.
    Session a(id<Session>(1), "A", 2), b(id<Session>(2), "B"), c(id<Session>(3), "C");
    Library one(1, {inAccount(web(1, "Page"), b.id), file(2, "F", "/home/a/f")});
    Library two(1, {group(3, "G", {inAccount(web(4, "Inner"), a.id)}), inAccount(web(5, "Again"), b.id)});
    // The false keeps file bookmarks in the document; the export further down passes true and
    // loses them.
    Proposal p = Proposal::exportBars({{bar(1, "One"), one}, {bar(2, "Two"), two}, {bar(3, "Empty"), Library::empty()}},
                                      {a, b, c}, false, "Vellquin 0.1.0", std::nullopt);
    EXPECT_EQ(p.formatVersion, 1);
    EXPECT_EQ(p.source, "Vellquin 0.1.0");
    EXPECT_FALSE(p.title);
    // Accounts are listed once each and only if some shortcut uses them, so C is missing. The
    // order is that of the list passed in: B is met first in the bars, yet A comes first here.
    EXPECT_EQ(p.sessions, (std::vector<Session>{a, b}));
    ASSERT_EQ(p.bars.size(), 3u);
    // Each bar is exported as a new bar with its name, not as a reference to the bar it came from.
    EXPECT_EQ(p.bars[0].destination, BarDestination::newBar("One"));
    EXPECT_EQ(p.bars[0].shortcuts, (std::vector<ProposedShortcut>{proposed(one.shortcuts[0]), proposed(one.shortcuts[1])}));
    // Exporting bars keeps the ids, down to the members. Exporting one shortcut does not, as
    // OneShortcut shows.
    EXPECT_EQ(p.bars[1].shortcuts[0].target.members()[0].id, id(4));
    EXPECT_EQ(p.bars[2], ProposedBar(BarDestination::newBar("Empty"), {}));
    EXPECT_TRUE(p.removeBars.empty() && p.renameBars.empty() && p.removeSessions.empty() && p.moves.empty());
    // An absent title leaves out the key altogether.
    EXPECT_EQ(JSONWriter::line(p.toJSON()).find("\"title\""), std::string::npos);

    Proposal portable = Proposal::exportBars({{bar(1, "One"), one}}, {a, b, c}, true, std::nullopt, "Mine");
    // The portable form keeps the path and drops the bookmark; the next check shows the same file
    // with its bookmark.
    EXPECT_EQ(line(portable.bars[0].shortcuts[1].target), R"({"kind":"file","path":"/home/a/f"})");
    EXPECT_EQ(line(p.bars[0].shortcuts[1].target),
              R"({"bookmark":{"data":"AQID","displayPath":"/home/a/f"},"kind":"file","path":"/home/a/f"})");
    // Only bar One is exported this time, so A, used in bar Two, is no longer listed.
    EXPECT_EQ(portable.sessions, (std::vector<Session>{b}));
    EXPECT_EQ(portable.title, "Mine");
}

TEST(ProposalExport, OneShortcut) {
    Session a(id<Session>(1), "A"), b(id<Session>(2), "B");
    Shortcut g = group(3, "Tools", {inAccount(web(4, "Inner"), a.id), file(5, "F", "/home/a/f")});
    // The same group is exported twice, to compare the ids of the two results.
    Proposal first = Proposal::exportShortcut(g, {a, b}, true, std::nullopt, std::nullopt);
    Proposal second = Proposal::exportShortcut(g, {a, b}, true, std::nullopt, "Given");
    // Without a given title the shortcut's name is used.
    EXPECT_EQ(first.title, "Tools");
    EXPECT_EQ(second.title, "Given");
    EXPECT_EQ(first.sessions, (std::vector<Session>{a}));
    ASSERT_EQ(first.bars.size(), 1u);
    EXPECT_EQ(first.bars[0].destination, BarDestination::active());
    const ProposedShortcut& exported = first.bars[0].shortcuts.at(0);
    // Every export gives out new ids, for the group and for its members: they differ from the
    // library's, and the group's differs between two exports. Names are kept.
    EXPECT_NE(exported.id, g.id);
    EXPECT_NE(exported.id, second.bars[0].shortcuts[0].id);
    EXPECT_NE(exported.target.members()[0].id, id(4));
    EXPECT_EQ(exported.target.members()[0].name, "Inner");
    EXPECT_FALSE(exported.target.members()[1].target.bookmark());
}

TEST(ProposalExport, UnnamedShortcutsComeBackThroughTheOwnImport) {
    // A group added inside another and closed unnamed, a link left unnamed,
    // and a divider, which may stay a plain line.
    Shortcut inner = group(4, "", {web(5, ""), Shortcut::divider("")});
    Shortcut trips = group(3, "Trips", {inner});
    struct Case {
        const char* name;
        Proposal document;
    };
    // Nothing in an empty library can match an entry, so each one that passes review must come
    // back as added.
    const Library empty = Library::empty();
    const Case cases[] = {
        {"a group", Proposal::exportShortcut(trips, {}, false, std::nullopt, std::nullopt)},
        {"a bar", Proposal::exportBars({{bar(1, "One"), Library(1, {trips, group(6, " ", {})})}}, {}, false,
                                       std::nullopt, std::nullopt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document goes through its encoded form, as it would when written out and opened
        // again.
        Proposal opened = Proposal::decode(c.document.encoded());
        ProposalReview review = opened.review(LibrarySnapshot(empty, {}), {}, {});
        std::vector<std::string> names;
        // items() lists a group ahead of its members, so both documents begin with Trips, the
        // unnamed group, the link and the divider, at indexes 0 to 3. The bar's second group,
        // named with a space, is covered by the verdict check alone.
        for (const ItemReview& item : review.items()) {
            EXPECT_EQ(item.verdict.kind(), Verdict::Kind::added) << item.name;
            names.push_back(item.name);
        }
        EXPECT_EQ(names.at(1), "Group");
        EXPECT_EQ(names.at(2), "Link");
        // The divider keeps its empty name.
        EXPECT_EQ(names.at(3), "");
    }
}

TEST(ProposalLeaveOut, Entries) {
    // With the bars added below there are five: the active one, existing bar 1 with a removal, and
    // the new bars "Only X", "Empty" and "With removal". Several ids are used in two lists at
    // once, so that each entry kind can be seen to touch only its own.
    Proposal p = twoBars();
    p.bars[1].removals = {id(3)};
    p.bars.push_back(ProposedBar(BarDestination::newBar("Only X"), {proposed(web(1, "X"))}));
    p.bars.push_back(ProposedBar(BarDestination::newBar("Empty"), {}));
    p.bars.push_back(ProposedBar(BarDestination::newBar("With removal"), {proposed(web(1, "X"))}, {id(40)}));
    p.sessions = {Session(id<Session>(1), "A"), Session(id<Session>(2), "B")};
    p.removeSessions = {id<Session>(1), id<Session>(3)};
    p.removeBars = {id<Bar>(1), id<Bar>(2)};
    p.renameBars = {BarRename(id<Bar>(1), "One")};
    p.moves = {ShortcutMove(id(1), std::nullopt, BarDestination::active()),
               ShortcutMove(id(6), std::nullopt, BarDestination::active())};

    // Nothing left out gives an equal proposal. The new bar "Empty" survives this too: a bar is
    // dropped for becoming empty, not for having been empty from the start.
    EXPECT_EQ(p.leavingOut({}), p);
    EXPECT_EQ(p.leavingOut({ProposalEntry::shortcut(id(98)), ProposalEntry::barRename(id<Bar>(9))}), p);

    // X goes from every bar; the new bar that held only X goes; the others stay.
    Proposal noX = p.leavingOut({ProposalEntry::shortcut(id(1))});
    // Five bars become four, so from index 2 on each bar has moved up by one. "With removal" loses
    // its only shortcut but stays, because it still carries the removal of id 40.
    ASSERT_EQ(noX.bars.size(), 4u);
    EXPECT_EQ(noX.bars[0].shortcuts.size(), 1u);
    // A bar that already exists stays even when no shortcut is left in it.
    EXPECT_TRUE(noX.bars[1].shortcuts.empty());
    EXPECT_EQ(noX.bars[1].destination, BarDestination::existing(id<Bar>(1)));
    EXPECT_EQ(noX.bars[2].destination, BarDestination::newBar("Empty"));
    EXPECT_EQ(noX.bars[3].destination, BarDestination::newBar("With removal"));
    EXPECT_EQ(noX.moves, p.moves); // a move is its own entry
    EXPECT_EQ(noX.title, "T");

    // A member proposed in one bar and removed in another goes from both.
    Proposal noA = p.leavingOut({ProposalEntry::shortcut(id(3))});
    EXPECT_TRUE(noA.bars[1].removals.empty());
    // G had A, H and B; without A, two remain and H moves to the front.
    EXPECT_EQ(noA.bars[0].shortcuts[1].target.members().size(), 2u);
    EXPECT_EQ(noA.bars[0].shortcuts[1].target.members()[0].name, "H");

    // A group goes with its members; a group whose members all go stays.
    Proposal noG = p.leavingOut({ProposalEntry::shortcut(id(2))});
    EXPECT_EQ(noG.bars[0].shortcuts.size(), 1u);
    // These are the three direct members of G; F is not named and goes with its group H.
    Proposal emptyG = p.leavingOut({ProposalEntry::shortcut(id(3)), ProposalEntry::shortcut(id(4)),
                                    ProposalEntry::shortcut(id(6))});
    EXPECT_TRUE(emptyG.bars[0].shortcuts[1].target.members().empty());
    // The entry beside the emptied group keeps its placement.
    EXPECT_EQ(emptyG.bars[0].shortcuts[0].placement, Placement::top(2));

    // The reverse of the case above: the move of X goes, but X stays in the bars.
    Proposal noMove = p.leavingOut({ProposalEntry::move(id(1))});
    EXPECT_EQ(noMove.moves, (std::vector<ShortcutMove>{p.moves[1]}));
    EXPECT_EQ(noMove.bars, p.bars);

    // One session entry covers both lists: account 1 goes from the accounts to add and from those
    // to remove, while the removal of account 3 stays.
    Proposal noAccount = p.leavingOut({ProposalEntry::session(id<Session>(1))});
    EXPECT_EQ(noAccount.sessions, (std::vector<Session>{p.sessions[1]}));
    EXPECT_EQ(noAccount.removeSessions, (std::vector<ID<Session>>{id<Session>(3)}));

    // Leaving out the removal of bar 1 touches neither its rename nor the shortcuts proposed for
    // it.
    Proposal keepRename = p.leavingOut({ProposalEntry::barRemoval(id<Bar>(1))});
    EXPECT_EQ(keepRename.removeBars, (std::vector<ID<Bar>>{id<Bar>(2)}));
    EXPECT_EQ(keepRename.renameBars, p.renameBars);
    EXPECT_EQ(keepRename.bars[1].destination, BarDestination::existing(id<Bar>(1)));
    EXPECT_TRUE(p.leavingOut({ProposalEntry::barRename(id<Bar>(1))}).renameBars.empty());
}

TEST(ProposalLeaveOut, EntriesAreKindAndId) {
    EXPECT_NE(ProposalEntry::shortcut(id(1)), ProposalEntry::move(id(1)));
    EXPECT_EQ(ProposalEntry::session(id<Session>(1)), ProposalEntry::session(id<Session>(1)));
    // The set needs hash and equality to agree. Three entries go in, two of them the same
    // shortcut, and the move with the same id counts separately, which leaves two.
    std::unordered_set<ProposalEntry> set = {ProposalEntry::shortcut(id(1)), ProposalEntry::move(id(1)),
                                             ProposalEntry::shortcut(id(1))};
    EXPECT_EQ(set.size(), 2u);
}

// The proposal mentions A but not B. Once A is left out, its group has no members, and that must
// not read as a wish to empty the library's group.
TEST(ProposalLeaveOut, AnEmptiedGroupKeepsTheLibraryMembers) {
    Library library(1, {group(2, "G", {web(3, "A"), web(6, "B")})});
    Proposal p;
    p.bars = {ProposedBar(BarDestination::active(), {proposedGroup(2, "G", {proposed(web(3, "A!"))})})};
    Proposal copy = p.leavingOut({ProposalEntry::shortcut(id(3))});
    ProposalReview r = copy.review(LibrarySnapshot(library, {}), {}, {});
    // One item, for the group itself: no removal of A or B has been added beside it.
    EXPECT_EQ(r.bars[0].items.size(), 1u);
    EXPECT_EQ(r.bars[0].items[0].verdict, Verdict::unchanged());
    EXPECT_FALSE(r.hasWork());
}
