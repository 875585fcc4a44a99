// The review screen's texts and choices, worked out from reviews alone:
// the summary sentence, the Apply title and its enabling, the hint, the
// shadowed members of left-out groups, captions, badges and the rows'
// detail lines.
#include "Features/Proposals/ReviewRules.hpp"
#include "Features/Proposals/ReviewTally.hpp"

#include "app/GermanLocale.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"

#include <tuple>
#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

// The id comes from n alone, so a test can name the same row again as id(n), as the shadowing
// cases do. Depth 0 is the top level; a member of a group has the depth of its group plus one.
ItemReview reviewedItem(int n, Verdict verdict, int depth = 0, Target::Kind kind = Target::Kind::url) {
    ItemReview item;
    item.id = id(n);
    item.name = "Item " + std::to_string(n);
    item.kind = kind;
    item.depth = depth;
    item.verdict = std::move(verdict);
    return item;
}

// A new bar has no barID yet, while every existing one gets the same id<Bar>(1) and the name
// "Home". Tests that need a different state, such as a refused or nameless bar, change the
// returned value.
BarReview barOf(std::vector<ItemReview> items, bool isNew = false) {
    BarReview bar;
    bar.name = "Home";
    bar.isNew = isNew;
    if (!isNew) bar.barID = id<Bar>(1);
    bar.items = std::move(items);
    return bar;
}

// The account is named "Work" whatever n is, so cases differ by id and verdict only.
SessionReview accountReview(int n, SessionReview::Verdict verdict) {
    return SessionReview{id<Session>(n), Session(id<Session>(n), "Work"), std::move(verdict)};
}

// Puts the items on one existing bar, so the bar itself adds nothing to a count and the expected
// numbers come from the items and whatever the test appends.
ProposalReview withBar(std::vector<ItemReview> items) {
    ProposalReview review;
    review.bars.push_back(barOf(std::move(items)));
    return review;
}

TEST(ReviewSummary, CountsEveryKindInOrderAndJoinsThem) {
    struct Case {
        const char* what;
        ProposalReview review;
        // How many entries are left out; the loop below turns the number into that many distinct
        // entries.
        std::size_t leftOut;
        std::string sentence;
    };
    // Eight items for seven kinds of verdict: two are added and one has each of the others, so a
    // kind that is dropped or counted twice shows in the sentence.
    ProposalReview everything = withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::added()),
                                         reviewedItem(3, Verdict::changed()), reviewedItem(4, Verdict::moved()),
                                         reviewedItem(5, Verdict::removed()), reviewedItem(6, Verdict::unchanged()),
                                         reviewedItem(7, Verdict::needsAccess("/x")),
                                         reviewedItem(8, Verdict::refused(Refusal::duplicate))});
    // An empty new bar still counts as "1 new bar", since bars are counted apart from their items.
    everything.bars.push_back(barOf({}, true));
    everything.barRemovals.push_back(BarRemovalReview{id<Bar>(2), "Old", 0, Verdict::removed()});
    // A refused bar removal is not a bar to remove: it joins the refused item, which gives "2
    // refused" beside "1 bar to remove".
    everything.barRemovals.push_back(BarRemovalReview{id<Bar>(3), "", 0, Verdict::refused(Refusal::unknownBar)});
    everything.barRenames.push_back(BarRenameReview{id<Bar>(1), "Home", "House", Verdict::changed()});
    // Moves to another bar have their own part of the sentence. These two give "2 to move to
    // another bar", while item 4, moved within its bar, stays the "1 to move".
    everything.moves.push_back(MoveReview{id(9), "Mail", Target::Kind::url, id<Bar>(1), "Home",
                                          BarDestination::existing(id<Bar>(2)), "Work", Verdict::moved()});
    everything.moves.push_back(MoveReview{id(10), "Docs", Target::Kind::url, id<Bar>(1), "Home",
                                          BarDestination::existing(id<Bar>(2)), "Work", Verdict::moved()});
    // Three of the four accounts appear in the sentence; the one matched by name changes nothing
    // and has no part there.
    everything.sessions = {accountReview(1, SessionReview::Verdict::added()),
                           accountReview(2, SessionReview::Verdict::renamed("Old")),
                           accountReview(3, SessionReview::Verdict::removed(2)),
                           accountReview(4, SessionReview::Verdict::matchedByName())};

    // A removal and a move whose shortcuts went meanwhile, and a bar that
    // is gone: every refused row counts.
    ProposalReview stale = withBar({reviewedItem(1, Verdict::refused(Refusal::unknownShortcut))});
    stale.moves.push_back(MoveReview{id(2), "Mail", Target::Kind::url, id<Bar>(1), "Home",
                                     BarDestination::existing(id<Bar>(2)), "Work", Verdict::refused(Refusal::unknownShortcut)});
    // This bar has no items, so its own refusal is what counts: one item, one move and one bar
    // make "3 refused."
    stale.bars.push_back(barOf({}));
    stale.bars.back().refusal = Refusal::unknownBar;

    ProposalReview twoNewBars;
    // The refused item inside the second new bar is counted as refused, and the bar still counts
    // as new, hence "1 refused, 2 new bars."
    twoNewBars.bars = {barOf({}, true), barOf({reviewedItem(1, Verdict::refused(Refusal::duplicate))}, true)};

    const Case cases[] = {
        {"nothing", ProposalReview{}, 0, "The document mentions nothing."},
        {"two added", withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::added())}), 0,
         "2 to add."},
        {"one left out", withBar({reviewedItem(1, Verdict::added())}), 1, "1 to add, 1 left out."},
        {"all left out", ProposalReview{}, 2, "2 left out."},
        {"new bars, whatever their items", twoNewBars, 0, "1 refused, 2 new bars."},
        {"stale rows and a gone bar", stale, 0, "3 refused."},
        {"every part", everything, 3,
         "2 to add, 1 to change, 1 to move, 1 to remove, 1 already there, 1 out of reach, 2 refused, 1 new bar, "
         "1 bar to remove, 1 bar to rename, 2 to move to another bar, 1 account to add, 1 account to rename, "
         "1 account to remove, 3 left out."},
    };
    for (const Case& c : cases) {
        ReviewRules::LeftOut leftOut;
        // Ids from 100 up match no row built above, so the "left out" part has to come from the
        // size of the set and not from a lookup in the review.
        for (std::size_t i = 0; i < c.leftOut; ++i) leftOut.insert(ProposalEntry::shortcut(id(100 + int(i))));
        EXPECT_EQ(ReviewRules::summary(c.review, leftOut), c.sentence) << c.what;
    }
}

// What Apply did, said where the keyboard lands after it: only what
// wrote, in the past tense.
TEST(ReviewOutcome, SaysWhatWasWrittenInThePastTense) {
    // Five items, of which the unchanged and the refused one write nothing and must not be
    // mentioned. What remains is two added and one removed, then the renamed bar and the added
    // account.
    ProposalReview mixed = withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::added()),
                                    reviewedItem(3, Verdict::removed()), reviewedItem(4, Verdict::unchanged()),
                                    reviewedItem(5, Verdict::refused(Refusal::duplicate))});
    mixed.barRenames.push_back(BarRenameReview{id<Bar>(1), "Home", "House", Verdict::changed()});
    mixed.sessions = {accountReview(1, SessionReview::Verdict::added())};
    const std::tuple<const char*, ProposalReview, std::string> cases[] = {
        {"one added", withBar({reviewedItem(1, Verdict::added())}), "1 added."},
        {"nothing that writes", withBar({reviewedItem(1, Verdict::unchanged())}), "Nothing changed."},
        {"several kinds", mixed, "2 added, 1 removed, 1 bar renamed, 1 account added."},
    };
    for (const auto& [what, review, sentence] : cases) {
        // The outcome is worded from a tally, so it needs only the counts and not the review they
        // came from.
        EXPECT_EQ(ReviewRules::outcome(ReviewTally::of(review)), sentence) << what;
    }
}

// One count everywhere: the sidebar's badge shows what Apply writes, the
// moves, renames, bar removals and accounts with the shortcuts.
TEST(ReviewCount, TheBadgeCountsWhatApplyWrites) {
    struct Row {
        const char* name;
        ProposalReview review;
        std::size_t count;
        std::string title;
    };
    // Five writes in all: one item added, one changed, one move to another bar, one rename and one
    // new account. The unchanged item, the refused bar removal and the account matched by name add
    // nothing.
    ProposalReview withOthers = withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::changed()),
                                         reviewedItem(3, Verdict::unchanged())});
    withOthers.moves.push_back(MoveReview{id(9), "Mail", Target::Kind::url, id<Bar>(1), "Home",
                                          BarDestination::existing(id<Bar>(2)), "Work", Verdict::moved()});
    withOthers.barRenames.push_back(BarRenameReview{id<Bar>(1), "Home", "House", Verdict::changed()});
    withOthers.barRemovals.push_back(BarRemovalReview{id<Bar>(3), "", 0, Verdict::refused(Refusal::unknownBar)});
    withOthers.sessions = {accountReview(1, SessionReview::Verdict::added()),
                           accountReview(2, SessionReview::Verdict::matchedByName())};
    const Row rows[] = {
        {"two added, one moved within the bar",
         withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::added()), reviewedItem(3, Verdict::moved())}),
         3, "Apply 3"},
        {"every kind of item that writes",
         withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::changed()),
                  reviewedItem(3, Verdict::moved()), reviewedItem(4, Verdict::removed())}),
         4, "Apply 4"},
        {"nothing that writes",
         withBar({reviewedItem(1, Verdict::unchanged()), reviewedItem(2, Verdict::refused(Refusal::emptyName)),
                  reviewedItem(3, Verdict::needsAccess("/x"))}),
         0, "Apply"},
        {"members count", withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::added(), 1)}), 2,
         "Add 2"},
        {"moves, renames and accounts too", withOthers, 5, "Apply 5"},
        {"no entries", ProposalReview{}, 0, "Apply"},
    };
    for (const Row& row : rows) {
        // Count and title are read from the same tally, so the number on the button cannot be
        // checked against a different reading of the review. With a count of 0 the title drops the
        // number and is plain "Apply".
        const ReviewTally tally = ReviewTally::of(row.review);
        EXPECT_EQ(ReviewRules::applyCount(tally), row.count) << row.name;
        EXPECT_EQ(ReviewRules::applyTitle(tally), row.title) << row.name;
    }
}

// Takes the German locale from its base for the length of a test; the words stay English and only
// the grouping of digits changes.
class ReviewCountsInGerman : public GermanLocale {};

TEST_F(ReviewCountsInGerman, DigitsAreGroupedAsTheLocaleGroupsThem) {
    std::vector<ItemReview> items;
    // Ten thousand additions make the count reach a thousands separator, which is a point in
    // German: "10.000".
    for (int n = 1; n <= 10000; ++n) items.push_back(reviewedItem(n, Verdict::added()));
    const ProposalReview review = withBar(std::move(items));
    EXPECT_EQ(ReviewRules::summary(review, {}), "10.000 to add.");
    EXPECT_EQ(ReviewRules::applyTitle(review), "Add 10.000");
    // The number of shortcuts on a removed bar is grouped as well, and already at four digits:
    // 1200 reads "1.200".
    BarRemovalReview removal{id<Bar>(2), "Old", 1200, Verdict::removed()};
    EXPECT_EQ(ReviewRules::barRemovalDetail(removal), "The 1.200 shortcuts on it go too.");
}

TEST(ReviewFooter, ApplyTitleEnablingAndHint) {
    struct Case {
        const char* what;
        ProposalReview full;
        // What is left of the full review once unchecked rows are taken out. Without a value there
        // is nothing to apply: the button is disabled and the title falls back to the full review.
        std::optional<ProposalReview> applying;
        std::string title;
        bool enabled;
        std::string hint;
    };
    const std::string usual = "Nothing changes until you apply. Uncheck a row to leave it out.";
    ProposalReview twoAdded = withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::added())});
    ProposalReview withChange = withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::changed())});
    ProposalReview allThere = withBar({reviewedItem(1, Verdict::unchanged())});
    ProposalReview emptyNewBar;
    // An empty new bar is worth applying although no row is counted, so the title has no number
    // and the button is still enabled. Enabling therefore cannot be worked out from a count above
    // zero.
    emptyNewBar.bars.push_back(barOf({}, true));
    ProposalReview addAndAccount = withBar({reviewedItem(1, Verdict::added())});
    // The account raises the count to 2 and also turns "Add" into "Apply", because "Add" is kept
    // for reviews whose writes are all added shortcuts.
    addAndAccount.sessions.push_back(accountReview(1, SessionReview::Verdict::added()));
    ProposalReview matchedOnly = withBar({reviewedItem(1, Verdict::added())});
    // An account matched by name is no write, so it neither counts nor takes the title away from
    // "Add 1".
    matchedOnly.sessions.push_back(accountReview(1, SessionReview::Verdict::matchedByName()));
    ProposalReview memberAdded = withBar({reviewedItem(1, Verdict::added()), reviewedItem(2, Verdict::added(), 1),
                                          reviewedItem(3, Verdict::unchanged())});
    // Used as the applying review beside twoAdded as the full one. The full review would write and
    // this one would not, which is how the hint tells "unchecked" from "already on your bars".
    ProposalReview uncheckedAll = withBar({reviewedItem(1, Verdict::unchanged())});
    ProposalReview staleOnly = withBar({reviewedItem(1, Verdict::refused(Refusal::gone))});
    // One item is out of reach and the other is already there. The hint speaks of the first, since
    // that is what the user can act on.
    ProposalReview outOfReach = withBar({reviewedItem(1, Verdict::needsAccess("/srv/a")),
                                         reviewedItem(2, Verdict::unchanged())});
    ProposalReview staleMove;
    // This review has no bars at all, so the refusal is found only by looking at the moves.
    // Without that it would read as "already on your bars".
    staleMove.moves.push_back(MoveReview{id<Shortcut>(3), "Mail", Target::Kind::url, std::nullopt, "", BarDestination::active(),
                                         "", Verdict::refused(Refusal::unknownShortcut)});

    const Case cases[] = {
        {"only adds", twoAdded, twoAdded, "Add 2", true, usual},
        {"a change makes it Apply", withChange, withChange, "Apply 2", true, usual},
        {"members count", memberAdded, memberAdded, "Add 2", true, usual},
        {"everything already there", allThere, allThere, "Apply", false,
         "Everything here is already on your bars."},
        {"everything unchecked", twoAdded, uncheckedAll, "Apply", false,
         "Everything is unchecked; nothing would change."},
        {"no applying review", twoAdded, std::nullopt, "Add 2", false,
         "Everything is unchecked; nothing would change."},
        {"an empty new bar", emptyNewBar, emptyNewBar, "Apply", true, usual},
        {"an account is never an Add", addAndAccount, addAndAccount, "Apply 2", true, usual},
        {"a matched account writes nothing", matchedOnly, matchedOnly, "Add 1", true, usual},
        {"a stale change is not already there", staleOnly, staleOnly, "Apply", false,
         "Nothing here can be applied; each row says why."},
        {"a stale move is not already there", staleMove, staleMove, "Apply", false,
         "Nothing here can be applied; each row says why."},
        {"out of reach says so", outOfReach, outOfReach, "Apply", false,
         "What it names is out of reach: choose each one so Vellquin can open it."},
    };
    for (const Case& c : cases) {
        // The title follows what would be applied, while the hint needs both reviews to say why
        // nothing would be.
        EXPECT_EQ(ReviewRules::applyTitle(c.applying ? *c.applying : c.full), c.title) << c.what;
        EXPECT_EQ(ReviewRules::applyEnabled(c.applying), c.enabled) << c.what;
        EXPECT_EQ(ReviewRules::hint(c.full, c.applying), c.hint) << c.what;
    }
}

// Items are a flat list in which a group's members follow it at a greater depth. Leaving out 3, at
// depth 1, shadows 4 at depth 2 and stops at 5, which is back at depth 0.
TEST(ReviewShadowing, MembersBelowALeftOutEntryUpToItsOwnDepth) {
    // 1 (group) > 2, 3 (group) > 4; 5 at the top; 6 (group) > 7.
    BarReview bar = barOf({reviewedItem(1, Verdict::added(), 0), reviewedItem(2, Verdict::added(), 1),
                           reviewedItem(3, Verdict::added(), 1), reviewedItem(4, Verdict::added(), 2),
                           reviewedItem(5, Verdict::added(), 0), reviewedItem(6, Verdict::added(), 0),
                           reviewedItem(7, Verdict::added(), 1)});
    struct Case {
        std::vector<int> leftOut;
        // A left-out entry is not shadowed by itself, only by one above it: with 1 and 3 left out,
        // 3 is in the result because it lies below 1, and 1 is not.
        std::vector<int> shadowed;
    };
    // The last case leaves out 2, a plain member. The next row, 3, has the same depth, so it is a
    // sibling and stays unshadowed.
    const Case cases[] = {
        {{}, {}},
        {{5}, {}},
        {{1}, {2, 3, 4}},
        {{3}, {4}},
        {{1, 3}, {2, 3, 4}},
        {{1, 6}, {2, 3, 4, 7}},
        {{2}, {}},
    };
    for (const Case& c : cases) {
        ReviewRules::LeftOut leftOut;
        for (int n : c.leftOut) leftOut.insert(ProposalEntry::shortcut(id(n)));
        // Compared as a set, so the order in which members are found does not matter.
        std::unordered_set<ID<Shortcut>> expected;
        for (int n : c.shadowed) expected.insert(id(n));
        EXPECT_EQ(ReviewRules::shadowed(bar, leftOut), expected) << "left out: " << c.leftOut.size();
    }
}

TEST(ReviewBadges, WordsAndColoursByVerdict) {
    using C = ReviewRules::Colour;
    // Colours repeat: changes and moves are both orange, removals and refusals both red. The word
    // is what tells such a pair apart.
    const std::tuple<Verdict::Kind, const char*, C> cases[] = {
        {Verdict::Kind::added, "Adds", C::green},           {Verdict::Kind::changed, "Changes", C::orange},
        {Verdict::Kind::moved, "Moves", C::orange},         {Verdict::Kind::removed, "Removes", C::red},
        {Verdict::Kind::unchanged, "Already there", C::secondary},
        {Verdict::Kind::needsAccess, "Out of reach", C::yellow},
        {Verdict::Kind::refused, "Refused", C::red},
    };
    for (const auto& [kind, word, colour] : cases) {
        EXPECT_EQ(ReviewRules::verdictWord(kind), word);
        EXPECT_EQ(ReviewRules::verdictColour(kind), colour) << word;
    }
}

TEST(ReviewCaptions, BarsGroupsAndNamelessEntries) {
    BarReview fresh = barOf({}, true);
    BarReview nameless = barOf({});
    // Without a name the caption cannot quote one, so it falls back to "A bar" instead of showing
    // empty quotation marks.
    nameless.name.clear();
    EXPECT_EQ(ReviewRules::barCaption(fresh), "New bar \u201CHome\u201D");
    EXPECT_EQ(ReviewRules::barSymbol(fresh), "plus");
    EXPECT_EQ(ReviewRules::barCaption(nameless), "A bar");
    EXPECT_EQ(ReviewRules::barCaption(barOf({})), "On \u201CHome\u201D");
    EXPECT_EQ(ReviewRules::barSymbol(barOf({})), "menubar.rectangle");

    // The count is of direct members: in the last case the inner group E is one of the five and
    // its own member F is not counted. A missing shortcut, or one that is no group, gives the bare
    // word "Group".
    const std::pair<std::optional<Shortcut>, const char*> groups[] = {
        {std::nullopt, "Group"},
        {web(1, "Not a group"), "Group"},
        {group(2, "G", {}), "Empty group"},
        {group(3, "G", {web(4, "A")}), "Group of 1 item"},
        {group(5, "G", {web(6, "A"), web(7, "B"), web(8, "C"), web(9, "D"), group(10, "E", {web(11, "F")})}),
         "Group of 5 items"},
    };
    for (const auto& [resolved, caption] : groups) EXPECT_EQ(ReviewRules::groupCaption(resolved), caption);

    // An empty name is replaced by a word for the kind of target; a name that is there wins
    // whatever the kind.
    EXPECT_EQ(ReviewRules::entryName("", Target::Kind::url), "Link");
    EXPECT_EQ(ReviewRules::entryName("", Target::Kind::folder), "Folder");
    EXPECT_EQ(ReviewRules::entryName("Mail", Target::Kind::url), "Mail");
}

TEST(ReviewRows, DetailLinesOfMovesRemovalsAndAccounts) {
    // One move is altered step by step below, so each expectation depends on the assignments
    // before it. A destination that does not exist yet is marked "(a new bar)".
    MoveReview move{id(1), "Mail", Target::Kind::url, id<Bar>(1), "Home", BarDestination::newBar("Later"),
                    "Later", Verdict::moved()};
    EXPECT_EQ(ReviewRules::moveDetail(move), "Home \u2192 Later (a new bar)");
    move.to = BarDestination::existing(id<Bar>(2));
    move.toName = "Work";
    EXPECT_EQ(ReviewRules::moveDetail(move), "Home \u2192 Work");
    // From here the verdict decides the line: the destination is still "Work", but the arrow gives
    // way to a sentence, first for a move that is already done and then for a refused one.
    move.verdict = Verdict::unchanged();
    EXPECT_EQ(ReviewRules::moveDetail(move), "Already on \u201CWork\u201D.");
    move.verdict = Verdict::refused(Refusal::unknownBar);
    // Compared with description() itself, so the refusal's wording can change without touching
    // this test.
    EXPECT_EQ(ReviewRules::moveDetail(move), description(Refusal::unknownBar));

    // Only a count of exactly one has its own sentence, without a number; zero takes the plural
    // form like four does.
    const std::pair<std::size_t, const char*> removals[] = {
        {0, "The 0 shortcuts on it go too."}, {1, "The shortcut on it goes too."}, {4, "The 4 shortcuts on it go too."}};
    for (const auto& [count, line] : removals) {
        EXPECT_EQ(ReviewRules::barRemovalDetail(BarRemovalReview{id<Bar>(1), "Old", count, Verdict::removed()}), line);
    }

    EXPECT_EQ(ReviewRules::renameText(BarRenameReview{id<Bar>(1), "Home", "House", Verdict::changed()}),
              "Home \u2192 House");

    using V = SessionReview::Verdict;
    struct AccountCase {
        V verdict;
        std::string text;
        // Empty when the row shows no badge, as for an added account. The others borrow the item
        // verdicts' kinds: renamed shows as changed, and matched by name as unchanged.
        std::optional<Verdict::Kind> badge;
    };
    // The number given to removed() is how many links used the account. With 0 there are none to
    // send back to the default account, so the text speaks of the logins instead.
    const AccountCase accounts[] = {
        {V::added(), "", std::nullopt},
        {V::renamed("Old"), "Was \u201COld\u201D", Verdict::Kind::changed},
        {V::removed(0), "Its logins go with it", Verdict::Kind::removed},
        {V::removed(1), "1 link goes back to the default account", Verdict::Kind::removed},
        {V::removed(3), "3 links go back to the default account", Verdict::Kind::removed},
        {V::refused(Refusal::unknownSession), std::string(description(Refusal::unknownSession)),
         Verdict::Kind::refused},
        {V::matchedByName(), "The one you have", Verdict::Kind::unchanged},
        {V::unchanged(), "", Verdict::Kind::unchanged},
    };
    for (const AccountCase& c : accounts) {
        EXPECT_EQ(ReviewRules::sessionText(c.verdict), c.text);
        std::optional<Verdict> badge = ReviewRules::sessionBadge(c.verdict);
        // Only the kind of the badge is compared, and a missing badge has to match a missing kind.
        EXPECT_EQ(badge ? std::optional(badge->kind()) : std::nullopt, c.badge) << c.text;
    }
}

TEST(ReviewAccess, ChoosingTextsByKind) {
    EXPECT_EQ(ReviewRules::accessLine("/srv/notes"),
              "/srv/notes: Vellquin has not been given access to it, so it is left out.");
    EXPECT_EQ(ReviewRules::chooseTooltip(Target::Kind::folder), "Pick the folder, and Vellquin can reach it");
    EXPECT_EQ(ReviewRules::chooseTooltip(Target::Kind::file), "Pick the file, and Vellquin can reach it");
    EXPECT_EQ(ReviewRules::chooseMessage(Target::Kind::folder, "Notes", "/srv/notes"),
              "Choose the folder \u201CNotes\u201D should open.");
    // With no name to quote, the message takes the last part of the path: "/srv/plan.txt" gives
    // "plan.txt".
    EXPECT_EQ(ReviewRules::chooseMessage(Target::Kind::file, "", "/srv/plan.txt"),
              "Choose the file \u201Cplan.txt\u201D should open.");
}

} // namespace
} // namespace vellquin::testing

namespace vellquin::testing {
namespace {

TEST(ReviewRows, WhatAShortcutPointsToAndWhereAProposalComesFrom) {
    // Stands in for the lookup of installed apps and knows a single id; no value means that
    // nothing here opens the app.
    const ReviewRules::AppName names = [](const std::string& id) -> std::optional<std::string> {
        if (id == "org.gnome.Calculator") return "Calculator";
        return std::nullopt;
    };
    // Links, files and folders show their address or path as it is, and only apps go through the
    // lookup. Groups and dividers point to nothing, so they have no detail line.
    const std::pair<Target, std::optional<std::string>> targets[] = {
        {web(1, "A", "javascript:alert(1)").target, "javascript:alert(1)"},
        {app(2, "B").target, "Calculator"},
        {app(3, "C", "org.example.Gone").target, "Not installed on this computer (org.example.Gone)"},
        {file(4, "D", "/home/a/notes.txt").target, "/home/a/notes.txt"},
        {Target::folder(FileTarget(bookmark("/home/a/Music"))), "/home/a/Music"},
        {group(5, "E", {}).target, std::nullopt},
        {Target::divider(), std::nullopt},
    };
    for (const auto& [target, detail] : targets) EXPECT_EQ(ReviewRules::targetDetail(target, names), detail);
    // Without a lookup it is unknown whether the app is installed, so the bare id is shown and not
    // "Not installed on this computer".
    EXPECT_EQ(ReviewRules::targetDetail(app(2, "B").target, nullptr), "org.gnome.Calculator");

    // An app's stored id is said as the app it opens here, an alias of
    // another system's too; the id itself only when nothing opens it.
    const ReviewRules::AppName resolves = [](const std::string& id) -> std::optional<std::string> {
        if (id == "com.apple.mail") return "Thunderbird";     // the desktop's mailto: handler
        if (id == "com.apple.finder") return "Files";         // the file manager
        if (id == "com.tinyspeck.slackmacgap") return "Slack"; // installed under its own desktop id
        if (id == "org.gnome.Calculator") return "Calculator";
        return std::nullopt;
    };
    // The field's label decides whether values are looked up. The same id becomes an app name
    // under "App" but stays as written under "Name", where it is just text. Each side is resolved
    // on its own, so one may be found and the other not.
    const std::tuple<FieldChange, std::string> changes[] = {
        {{"App", "com.apple.mail", "org.gnome.Calculator"}, "App: Thunderbird \u2192 Calculator"},
        {{"App", "com.apple.finder", "com.tinyspeck.slackmacgap"}, "App: Files \u2192 Slack"},
        {{"App", "com.apple.mail", "us.zoom.xos"}, "App: Thunderbird \u2192 Not installed on this computer (us.zoom.xos)"},
        {{"Name", "com.apple.mail", "Mail"}, "Name: com.apple.mail \u2192 Mail"},
    };
    for (const auto& [change, line] : changes) EXPECT_EQ(ReviewRules::changeLine(change, resolves), line);
    EXPECT_EQ(ReviewRules::targetDetail(app(6, "Mail", "com.apple.mail").target, resolves), "Thunderbird");
    // With no lookup both sides of an "App" change stay plain ids, as in the target's detail line.
    EXPECT_EQ(ReviewRules::changeLine({"App", "com.apple.mail", "us.zoom.xos"}, nullptr),
              "App: com.apple.mail \u2192 us.zoom.xos");

    // A leading article becomes lower case only when a lower-case word follows: "An assistant"
    // turns into "an assistant". "An Example Ltd" reads as a name and keeps its capital, and so
    // does "An" with nothing after it.
    const std::pair<const char*, const char*> sources[] = {
        {"An assistant", "From an assistant"},
        {"A colleague", "From a colleague"},
        {"Vellquin 1.4", "From Vellquin 1.4"},
        {"An Example Ltd", "From An Example Ltd"},
        {"An", "From An"},
    };
    for (const auto& [source, line] : sources) EXPECT_EQ(ReviewRules::sourceLine(source), line);
}

} // namespace
} // namespace vellquin::testing
