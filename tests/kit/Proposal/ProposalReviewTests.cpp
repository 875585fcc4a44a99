// The review model: verdicts, refusals and the questions asked of a
// finished review.
#include "Proposal/ProposalReview.hpp"

#include "kit/Proposal/ProposalFixtures.hpp"
#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Builds reviews by hand and checks which of them would write anything. The tests climb from one
// verdict's writes(), through BarReview::writes(), to ProposalReview::hasWork(), so the answer for
// a whole review rests on the smaller ones tested first. The two helpers make item and bar
// entries; the other lists of a review are filled directly in the tests that need them. The later
// tests turn to count(), items() and the two account lists, where order matters as well as
// content. Each test builds its own values, so none depends on another having run.
ItemReview item(int n, Verdict verdict, int depth = 0) {
    ItemReview out;
    out.id = id(n);
    out.name = "Item " + std::to_string(n);
    out.depth = depth;
    out.verdict = verdict;
    return out;
}

// Sets the destination and the flag from the same argument, so a bar built here cannot be marked
// new while pointing at the showing bar. The refusal keeps its default; a test that needs one sets
// it on the result.
BarReview barWith(std::vector<ItemReview> items, bool isNew = false) {
    BarReview out;
    out.destination = isNew ? BarDestination::newBar("New") : BarDestination::active();
    out.isNew = isNew;
    out.items = std::move(items);
    return out;
}

} // namespace

TEST(Verdict, KindsWritesAndTexts) {
    using K = Verdict::Kind;
    expectRawCases<K>({{K::added, "added"},
                       {K::changed, "changed"},
                       {K::moved, "moved"},
                       {K::removed, "removed"},
                       {K::unchanged, "unchanged"},
                       {K::needsAccess, "needsAccess"},
                       {K::refused, "refused"}});
    // Raw values match by exact case: a capital N gives no kind at all instead of falling back to
    // needsAccess.
    EXPECT_EQ(fromRawValue<K>("NeedsAccess"), std::nullopt);

    struct Row {
        Verdict verdict;
        K kind;
        bool writes;
    };
    // Both verdicts that carry a reason not to act, needsAccess and refused, count as not writing,
    // just like unchanged. The other four write.
    const Row rows[] = {
        {Verdict::needsAccess("/x"), K::needsAccess, false}, {Verdict::refused(Refusal::duplicate), K::refused, false},
        {Verdict::added(), K::added, true},                 {Verdict::changed(), K::changed, true},
        {Verdict::moved(), K::moved, true},                 {Verdict::removed(), K::removed, true},
        {Verdict::unchanged(), K::unchanged, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.kind)));
        EXPECT_EQ(row.verdict.kind(), row.kind);
        EXPECT_EQ(row.verdict.writes(), row.writes);
    }
    EXPECT_EQ(Verdict::needsAccess("/x").path(), "/x");
    // Equality takes in what a verdict carries, not just its kind: two needsAccess verdicts with
    // different paths differ, and so do two refusals with different reasons.
    EXPECT_NE(Verdict::needsAccess("/x"), Verdict::needsAccess("/y"));
    EXPECT_NE(Verdict::refused(Refusal::duplicate), Verdict::refused(Refusal::lastBar));
}

TEST(Refusal, Sentences) {
    // The sentences are compared whole, so rewording one in the model means changing its row here
    // too.
    const std::pair<Refusal, const char*> rows[] = {
        {Refusal::unknownBar, "The bar it names is not here."},
        {Refusal::unknownGroup, "The group it should go in is not on this bar."},
        {Refusal::notAGroup, "What it should go in is not a group."},
        {Refusal::groupInsideItself, "A group cannot go inside itself."},
        {Refusal::emptyName, "It has no name."},
        {Refusal::duplicate, "The document mentions it twice."},
        {Refusal::unknownShortcut, "There is nothing with this id on the bar."},
        {Refusal::lastBar, "The last bar stays; there would be nowhere to put a shortcut."},
        {Refusal::unknownSession, "There is no account with this id."},
    };
    for (const auto& [refusal, sentence] : rows) EXPECT_EQ(description(refusal), sentence);
}

TEST(SessionReview, VerdictWrites) {
    using V = SessionReview::Verdict;
    // An account matched by name is listed in the review but needs no write, so it sits with
    // refused and unchanged on the false side.
    const std::pair<V, bool> rows[] = {
        {V::renamed("Old"), true},  {V::removed(2), true},          {V::added(), true},
        {V::refused(Refusal::duplicate), false}, {V::matchedByName(), false}, {V::unchanged(), false},
    };
    for (const auto& [verdict, writes] : rows) EXPECT_EQ(verdict.writes(), writes);
    // isRemoval() goes by the case and not by the number held: removing an account that no
    // shortcut uses, a count of 0, is still a removal.
    EXPECT_TRUE(V::removed(0).isRemoval());
    EXPECT_FALSE(V::added().isRemoval());
    EXPECT_EQ(V::renamed("Old").from(), "Old");
    EXPECT_EQ(V::removed(3).shortcutCount(), 3u);
}

TEST(ProposalReview, EmptyReviewHasNoWork) {
    ProposalReview review;
    EXPECT_FALSE(review.hasWork());
    EXPECT_TRUE(review.items().empty());
    // Walks allCases(), so a kind added to that list later is checked here without an edit.
    for (auto kind : allCases<Verdict::Kind>()) EXPECT_EQ(review.count(kind), 0u);
}

TEST(ProposalReview, WhichBarsWrite) {
    // Made ahead of the table because barWith() has no parameter for a refusal.
    BarReview refusedBar = barWith({});
    refusedBar.refusal = Refusal::unknownBar;
    struct Row {
        const char* name;
        BarReview bar;
        bool writes;
    };
    // Depth decides two of these rows. A changed item at depth 1 under an unchanged one does not
    // make the bar write, although changed() by itself does; a moved item in the same second place
    // but at depth 0 does. A new bar is work when it is empty, yet not when its only shortcut is
    // refused or out of reach.
    const Row rows[] = {
        {"a new empty bar is work", barWith({}, true), true},
        {"a new bar whose only shortcut is refused", barWith({item(1, Verdict::refused(Refusal::emptyName))}, true), false},
        {"a new bar whose shortcut is out of reach", barWith({item(1, Verdict::needsAccess("/x"))}, true), false},
        {"an existing bar without items", barWith({}), false},
        {"only a member changes", barWith({item(1, Verdict::unchanged()), item(2, Verdict::changed(), 1)}), false},
        {"a removal", barWith({item(1, Verdict::removed())}), true},
        {"a move", barWith({item(1, Verdict::unchanged()), item(2, Verdict::moved())}), true},
        {"a refused bar", refusedBar, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.bar.writes(), row.writes);
        // With this bar as its only entry, the review has to give the bar's own answer, which
        // keeps hasWork() and writes() from drifting apart.
        ProposalReview review;
        review.bars = {row.bar};
        EXPECT_EQ(review.hasWork(), row.writes);
    }
}

TEST(ProposalReview, WorkFromEachKindOfEntry) {
    struct Row {
        const char* name;
        ProposalReview review;
        bool hasWork;
    };
    // Starts each row from an empty review and lets the row fill one list, so a true answer can
    // only come from that list.
    auto with = [](auto edit) {
        ProposalReview r;
        edit(r);
        return r;
    };
    Session work(id<Session>(1), "Work");
    // The entries are filled by position. In a rename the old and new names are neighbouring
    // strings, so swapping those two fields in the struct would still compile and only change what
    // the row means.
    const Row rows[] = {
        {"account added", with([&](auto& r) { r.sessions = {{work.id, work, SessionReview::Verdict::added()}}; }), true},
        {"account matched by name",
         with([&](auto& r) { r.sessions = {{id<Session>(2), work, SessionReview::Verdict::matchedByName()}}; }), false},
        {"bar removal", with([&](auto& r) { r.barRemovals = {{id<Bar>(1), "One", 0, Verdict::removed()}}; }), true},
        {"refused bar removal",
         with([&](auto& r) { r.barRemovals = {{id<Bar>(1), "One", 0, Verdict::refused(Refusal::lastBar)}}; }), false},
        {"rename", with([&](auto& r) { r.barRenames = {{id<Bar>(1), "One", "Two", Verdict::changed()}}; }), true},
        {"unchanged rename", with([&](auto& r) { r.barRenames = {{id<Bar>(1), "One", "One", Verdict::unchanged()}}; }),
         false},
        {"move", with([&](auto& r) {
             // The source bar is given by id and name, the goal by a destination and its name.
             r.moves = {{id(1), "A", Target::Kind::url, id<Bar>(1), "One", BarDestination::newBar("Two"), "Two",
                         Verdict::moved()}};
         }),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.review.hasWork(), row.hasWork);
    }
}

TEST(ProposalReview, CountsItemsOnly) {
    ProposalReview review;
    // Refused items are 1 and 3 in the first bar and 4 in the second, which makes three; item 3
    // counts although it sits at depth 1.
    review.bars = {barWith({item(1, Verdict::refused(Refusal::emptyName)), item(2, Verdict::added()),
                            item(3, Verdict::refused(Refusal::duplicate), 1)}),
                   barWith({item(4, Verdict::refused(Refusal::unknownShortcut))})};
    // This and the next three lists each add a refused entry that is not an item. Were they
    // counted, the total would be 7 instead of 3.
    review.barRemovals = {{id<Bar>(1), "", 0, Verdict::refused(Refusal::unknownBar)}};
    review.barRenames = {{id<Bar>(2), "", "x", Verdict::refused(Refusal::unknownBar)}};
    review.moves = {{id(5), "", Target::Kind::url, std::nullopt, "", BarDestination::active(), "",
                     Verdict::refused(Refusal::unknownShortcut)}};
    review.sessions = {{id<Session>(1), Session(id<Session>(1), ""), SessionReview::Verdict::refused(Refusal::unknownSession)}};
    EXPECT_EQ(review.count(Verdict::Kind::refused), 3u);
    EXPECT_EQ(review.count(Verdict::Kind::added), 1u);
    std::vector<ID<Shortcut>> ids;
    for (const ItemReview& i : review.items()) ids.push_back(i.id);
    // Items come bar by bar in list order, nested ones included: 1, 2, 3 from the first bar, then
    // 4.
    EXPECT_EQ(ids, (std::vector<ID<Shortcut>>{id(1), id(2), id(3), id(4)}));
}

TEST(ProposalReview, AccountsToWriteAndRemove) {
    using V = SessionReview::Verdict;
    // The session b already has its new name, "B new"; the old one, "B", travels in its verdict
    // below.
    Session a(id<Session>(1), "A"), b(id<Session>(2), "B new"), c(id<Session>(3), "C"), d(id<Session>(4), "D"),
        e(id<Session>(5), "E");
    ProposalReview review;
    // In the matched row the entry's id is 9 while the session it carries has id 3, so the two ids
    // of an entry need not agree.
    review.sessions = {
        {a.id, a, V::added()},
        {id<Session>(9), c, V::matchedByName()},
        {b.id, b, V::renamed("B")},
        {c.id, c, V::unchanged()},
        {d.id, d, V::removed(2)},
        {e.id, e, V::refused(Refusal::duplicate)},
        {id<Session>(6), Session(id<Session>(6), ""), V::refused(Refusal::unknownSession)},
    };
    // Added and renamed accounts are returned as whole sessions in list order, the renamed one
    // with its new name. A removed account appears only in the other list, and only as an id.
    EXPECT_EQ(review.sessionsToWrite(), (std::vector<Session>{a, b}));
    EXPECT_EQ(review.sessionsToRemove(), (std::vector<ID<Session>>{d.id}));
    EXPECT_TRUE(review.hasWork());
}

TEST(FieldChange, SameLabelOtherValues) {
    FieldChange a{"Name", "A", "B"};
    FieldChange b{"Name", "A", "C"};
    // Sharing a label and an old value is not enough for equality; the new value, "B" against "C",
    // counts too.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.field, b.field);
}
