// Reviewing the accounts a proposal brings and removes, and the bars it
// removes and renames.
#include "Proposal/Reviewer.hpp"

#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;
using namespace vellquin::testing;
using namespace vellquin::Reviewing;

namespace {

using V = SessionReview::Verdict;

// The other parts of the proposal stay at their defaults, so the account steps below see nothing
// but these sessions.
Proposal bringing(std::vector<Session> sessions) {
    Proposal p;
    p.sessions = std::move(sessions);
    return p;
}

} // namespace

// An id the library knows decides first, and the name is compared only to tell unchanged from
// renamed. An unknown id falls back to the name, and an account with neither match is added. Each
// review pairs the id as proposed with the account it ends up as, so "HOME" under id 9 is reviewed
// as id 9 with the library's account 2.
TEST(ReviewSessions, ExistingAccountsByIdAndName) {
    std::vector<Session> existing = {Session(id<Session>(1), "Work", 0), Session(id<Session>(2), "Home", 1)};
    struct Row {
        const char* name;
        Session proposed;
        SessionReview expected;
    };
    // Names are trimmed before comparing, including tabs and the no-break space. A name that trims
    // to nothing keeps the library's name for a known id and becomes "Session" for a new one.
    // Under a known id a change of letter case counts as a rename, the verdict carries the old
    // name, and the proposed colour 5 gives way to the library's 0. A new account without a colour
    // gets 2, because 0 and 1 are taken.
    const Row rows[] = {
        {"same id, name with spaces around", Session(id<Session>(1), " \tWork\u00A0"),
         {id<Session>(1), existing[0], V::unchanged()}},
        {"same id, empty name", Session(id<Session>(1), "  "), {id<Session>(1), existing[0], V::unchanged()}},
        {"same id, other letter case", Session(id<Session>(1), "work", 5),
         {id<Session>(1), Session(id<Session>(1), "work", 0), V::renamed("Work")}},
        {"new id, name in capitals", Session(id<Session>(9), "HOME"), {id<Session>(9), existing[1], V::matchedByName()}},
        {"new id, name of spaces only", Session(id<Session>(9), " "),
         {id<Session>(9), Session(id<Session>(9), "Session", 2), V::added()}},
        {"new id, own colour kept unchecked", Session(id<Session>(9), "Play", -13),
         {id<Session>(9), Session(id<Session>(9), "Play", -13), V::added()}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts again from the same existing accounts, so no row sees what another one
        // added or renamed.
        SessionStep step = reviewSessions(bringing({row.proposed}), existing);
        ASSERT_EQ(step.reviews.size(), 1u);
        EXPECT_EQ(step.reviews[0], row.expected);
    }
    // A match by name leaves the account list as it was and records the pair from proposed id 9 to
    // library id 2. Shortcuts that name the proposed id need this map to find their account.
    SessionStep matched = reviewSessions(bringing({Session(id<Session>(9), "HOME")}), existing);
    EXPECT_EQ(matched.matched, (SessionMap{{id<Session>(9), id<Session>(2)}}));
    EXPECT_EQ(matched.accounts, existing);
}

TEST(ReviewSessions, CanonicallyEquivalentNames) {
    // "Café" precomposed, and with a combining accent.
    std::vector<Session> existing = {Session(id<Session>(1), "Caf\u00E9", 0)};
    // The two spellings differ in their code points, so a plain string comparison would report a
    // rename here.
    EXPECT_EQ(reviewSessions(bringing({Session(id<Session>(1), "Cafe\u0301")}), existing).reviews[0].verdict,
              V::unchanged());
    // Matching by name has to ignore letter case and the form of the accent at the same time.
    EXPECT_EQ(reviewSessions(bringing({Session(id<Session>(9), "CAFE\u0301")}), existing).reviews[0].verdict,
              V::matchedByName());
}

TEST(ReviewSessions, NewAccountsSpreadColoursAndMergeByName) {
    // Colour 0 is used once and 1 twice, so 2 is the first free entry. Each added account counts
    // for the next one, which gives 2, 3 and 4 and not 2 three times.
    std::vector<Session> existing = {Session(id<Session>(1), "A", 0), Session(id<Session>(2), "B", 1),
                                     Session(id<Session>(3), "C", 1)};
    SessionStep step = reviewSessions(
        bringing({Session(id<Session>(4), "D"), Session(id<Session>(5), "E"), Session(id<Session>(6), "F")}), existing);
    std::vector<std::int64_t> colours;
    for (const auto& review : step.reviews) colours.push_back(*review.session.colour);
    EXPECT_EQ(colours, (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_EQ(step.accounts.size(), 6u);

    // Colours outside the palette count through the accounts' colour rule,
    // by their low three bits: -1 and the largest are the last entry, 8 and
    // the smallest the first.
    std::vector<Session> odd = {Session(id<Session>(1), "A", -1), Session(id<Session>(2), "B", 8),
                                Session(id<Session>(3), "C", std::numeric_limits<std::int64_t>::max()),
                                Session(id<Session>(4), "D", std::numeric_limits<std::int64_t>::min())};
    // The low three bits of the four colours are 7, 0, 7 and 0. Entries 0 and 7 are therefore
    // taken, and the first free one is 1.
    EXPECT_EQ(reviewSessions(bringing({Session(id<Session>(5), "E")}), odd).reviews[0].session.colour, 1);

    // With no existing accounts, "New" is added under id 4, and "new" then matches that fresh
    // account by name. The third entry repeats id 4 and gets no review, not even a refused one, so
    // "Again" does not rename anything.
    SessionStep twice = reviewSessions(
        bringing({Session(id<Session>(4), "New"), Session(id<Session>(5), "new"), Session(id<Session>(4), "Again")}), {});
    ASSERT_EQ(twice.reviews.size(), 2u); // a repeated id is dropped
    EXPECT_EQ(twice.reviews[0].verdict, V::added());
    EXPECT_EQ(twice.reviews[1].verdict, V::matchedByName());
    EXPECT_EQ(twice.reviews[1].session.id, id<Session>(4));
    EXPECT_EQ(twice.matched.at(id<Session>(5)), id<Session>(4));

    // A later entry sees an earlier rename under its new name.
    SessionStep renamed = reviewSessions(
        bringing({Session(id<Session>(1), "Office"), Session(id<Session>(9), "office")}), existing);
    EXPECT_EQ(renamed.reviews[1].verdict, V::matchedByName());
    EXPECT_EQ(renamed.reviews[1].session.id, id<Session>(1));
}

TEST(ReviewSessions, Removals) {
    Session work(id<Session>(1), "Work"), home(id<Session>(2), "Home"), play(id<Session>(3), "Play");
    // The target is dereferenced without a check, so the shortcut has to be a web page, which is
    // what web() gives here.
    auto inAccount = [](int n, ID<Session> account) {
        Shortcut s = web(n, "Page");
        s.target.urlTarget()->sessionID = account;
        return s;
    };
    // Four shortcuts name Work: two at the top of bar 1, one inside a group on bar 2, and one in
    // the library of bar 9, which the bar list does not contain. The removal is expected to report
    // 3, so not all four count.
    LibrarySnapshot snapshot({bar(1, "One"), bar(2, "Two"), bar(3, "Unread")}, id<Bar>(1),
                             {{id<Bar>(1), Library(1, {inAccount(1, work.id), inAccount(2, work.id), web(3, "Other")})},
                              {id<Bar>(2), Library(1, {group(4, "G", {inAccount(5, work.id)})})},
                              {id<Bar>(9), Library(1, {inAccount(6, work.id)})}},
                             {work, home, play});
    Proposal p;
    // Home comes back under its own id and Play by its name under id 8. Both accounts are
    // therefore in use by the proposal that also asks to remove them.
    p.sessions = {Session(id<Session>(2), "Home"), Session(id<Session>(8), "PLAY")};
    p.removeSessions = {work.id, id<Session>(7), home.id, play.id, work.id};
    // The account reviews have to come first, because the removals are checked against them: the
    // proposed id 8 alone does not show that library account 3 was matched.
    SessionStep step = reviewSessions(p, snapshot.sessions);
    auto removals = reviewSessionRemovals(p, snapshot, step.reviews);
    // An account the proposal also brings is refused as a duplicate, whether it was matched by id
    // or by name. An unknown id is shown with an empty name. The second removal of Work leaves no
    // row, so five requests give four reviews.
    std::vector<SessionReview> expected = {
        {work.id, work, V::removed(3)},
        {id<Session>(7), Session(id<Session>(7), ""), V::refused(Refusal::unknownSession)},
        {home.id, home, V::refused(Refusal::duplicate)},
        {play.id, play, V::refused(Refusal::duplicate)},
    };
    EXPECT_EQ(removals, expected);

    // An account the same proposal adds is not there to remove.
    Proposal adds;
    adds.sessions = {Session(id<Session>(8), "Brand new")};
    adds.removeSessions = {id<Session>(8)};
    EXPECT_EQ(reviewSessionRemovals(adds, snapshot, reviewSessions(adds, snapshot.sessions).reviews)[0].verdict,
              V::refused(Refusal::unknownSession));
}

TEST(ReviewBars, Removals) {
    // Bar 1 counts 5 items: the groups G and H, the pages A and B, and the divider. Members are
    // counted at each depth, and a group counts as well as its contents. Bar 3 has no library and
    // counts 0.
    LibrarySnapshot snapshot({bar(1, "One"), bar(2, "Two"), bar(3, "Three")}, id<Bar>(1),
                             {{id<Bar>(1), Library(1, {group(1, "G", {web(2, "A"), group(3, "H", {web(4, "B")})}),
                                                       Shortcut::divider("")})},
                              {id<Bar>(2), Library::empty()}},
                             {});
    Proposal all;
    // The order matters. Id 9 is unknown and uses up no bar, the second removal of bar 1 is
    // dropped, and once bars 1 and 2 are gone bar 3 is the last one left and must stay. That bar 1
    // is showing does not prevent its removal.
    all.removeBars = {id<Bar>(9), id<Bar>(1), id<Bar>(1), id<Bar>(2), id<Bar>(3)};
    std::vector<BarRemovalReview> expected = {
        {id<Bar>(9), "", 0, Verdict::refused(Refusal::unknownBar)},
        {id<Bar>(1), "One", 5, Verdict::removed()},
        {id<Bar>(2), "Two", 0, Verdict::removed()},
        {id<Bar>(3), "Three", 0, Verdict::refused(Refusal::lastBar)},
    };
    EXPECT_EQ(reviewBarRemovals(all, snapshot), expected);
}

TEST(ReviewBars, Renames) {
    LibrarySnapshot snapshot({bar(1, "One"), bar(2, "Two")}, id<Bar>(1), {}, {});
    Proposal p;
    // The first rename trims to nothing and is refused, yet it still claims bar 1, so "Again" is
    // dropped without a row. For the unknown bar the old name is empty, while the new one is shown
    // trimmed.
    p.renameBars = {BarRename(id<Bar>(1), " \t "), BarRename(id<Bar>(2), "Two"), BarRename(id<Bar>(9), " Nine "),
                    BarRename(id<Bar>(1), "Again")};
    std::vector<BarRenameReview> expected = {
        {id<Bar>(1), "One", "", Verdict::refused(Refusal::emptyName)},
        {id<Bar>(2), "Two", "Two", Verdict::unchanged()},
        {id<Bar>(9), "", "Nine", Verdict::refused(Refusal::unknownBar)},
    };
    EXPECT_EQ(reviewBarRenames(p, snapshot), expected);

    Proposal changed;
    // Bar 1 may become "two" while bar 2 is still called "Two", since bar names do not have to be
    // unique.
    changed.renameBars = {BarRename(id<Bar>(1), "two"), BarRename(id<Bar>(2), " one\n")};
    auto reviews = reviewBarRenames(changed, snapshot);
    EXPECT_EQ(reviews[0].verdict, Verdict::changed());
    EXPECT_EQ(reviews[1].to, "one\n"); // line breaks are not trimmed
}
