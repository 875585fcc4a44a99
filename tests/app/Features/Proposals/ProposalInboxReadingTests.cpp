// The inbox reading a proposal on its worker (what the screen shows while it
// reads is in the view's tests), and the applying tally a checkbox moves by
// its own item, which must always equal the count of the review applied.
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"

#include "app/Features/Proposals/TwoBarStore.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace vellquin::testing {
namespace {

using Decision = ProposalInbox::Decision;

Proposal adding(std::vector<ProposedShortcut> shortcuts, BarDestination to = BarDestination::active()) {
    Proposal proposal;
    proposal.bars.emplace_back(std::move(to), std::move(shortcuts));
    return proposal;
}

class InboxReadingTest : public TwoBarStoreTest {
public:
    // Runs what the worker hands back until the reading is over.
    void finishReading() {
        for (int turn = 0; turn < 8 && inbox.reading(); ++turn) {
            inbox.waitForWorker();
            executor.runPending();
        }
        ASSERT_FALSE(inbox.reading()) << "the reading never ended";
    }
    ProposalInbox::OnDecision recorder() {
        return [this](Decision decision) { heard.push_back(std::move(decision)); };
    }

    ProposalInbox inbox{executor};
    std::vector<Decision> heard;
};

TEST_F(InboxReadingTest, AProposalIsReadOffTheMainThreadAndShownOnTheExecutorsTurn) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    inbox.presentLater({[opened] {
                            opened.wait();
                            return adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))});
                        },
                        "docs.vellquin", recorder(), {}},
                       *store);
    EXPECT_EQ(inbox.reading(), "docs.vellquin");
    EXPECT_FALSE(inbox.review());
    EXPECT_EQ(inbox.presentation(), 0u);

    gate.set_value();
    finishReading();
    ASSERT_TRUE(inbox.review());
    EXPECT_EQ(inbox.review()->bars.at(0).items.size(), 2u);
    EXPECT_EQ(inbox.fileName(), "docs.vellquin");
    EXPECT_NE(inbox.presentation(), 0u);
    EXPECT_TRUE(inbox.hasDecisionCallback());
    EXPECT_EQ(ReviewRules::summary(inbox.applyingTally(), 0), "2 to add.");
}

TEST_F(InboxReadingTest, AbandoningWhileItReadsLeavesNothingAndTheCallHearsDeclined) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool failed = false;
    inbox.presentLater({[opened] {
                            opened.wait();
                            return adding({proposed(web(30, "Docs"))});
                        },
                        std::nullopt, recorder(), [&failed](std::exception_ptr) { failed = true; }},
                       *store);
    EXPECT_EQ(inbox.reading(), "");
    inbox.abandonReading();
    EXPECT_FALSE(inbox.reading());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::declined);

    // The worker finishes what it started; nothing of it arrives.
    gate.set_value();
    inbox.waitForWorker();
    executor.runPending();
    inbox.waitForWorker();
    executor.runPending();
    EXPECT_FALSE(inbox.proposal());
    EXPECT_FALSE(inbox.review());
    EXPECT_EQ(inbox.presentation(), 0u);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(failed);
}

TEST_F(InboxReadingTest, ADocumentThatDoesNotReadIsReportedAndThePendingOneStays) {
    const auto shown = inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    std::string why;
    inbox.presentLater({[]() -> Proposal { throw std::runtime_error("not JSON"); }, "bad.vellquin", {},
                        [&why](std::exception_ptr failure) {
                            try {
                                std::rethrow_exception(failure);
                            } catch (const std::exception& error) {
                                why = error.what();
                            }
                        }},
                       *store);
    finishReading();
    EXPECT_EQ(why, "not JSON");
    EXPECT_EQ(inbox.presentation(), shown);
    EXPECT_TRUE(heard.empty());
}

TEST_F(InboxReadingTest, ANewReadingReplacesOneUnderWay) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    inbox.presentLater({[opened] {
                            opened.wait();
                            return adding({proposed(web(30, "Docs"))});
                        },
                        std::nullopt, recorder(), {}},
                       *store);
    inbox.presentLater({[] { return adding({proposed(web(31, "Wiki"))}); }, "wiki.vellquin", {}, {}}, *store);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::replaced);
    gate.set_value();
    finishReading();
    ASSERT_TRUE(inbox.review());
    EXPECT_EQ(inbox.review()->bars.at(0).items.at(0).name, "Wiki");
}

// Every way an entry's leaving out can reach other entries: a group's
// members, a member's group, one id twice, an account its pages name, a new
// bar emptied and filled again, a removal. After each checkbox the tally the
// screen shows must be the count of what Apply would write.
TEST_F(InboxReadingTest, TheTallyOfEveryCheckboxIsTheCountOfTheReviewApplied) {
    const Session account(id<Session>(60), "Clients", std::nullopt);
    URLTarget portal = page("https://portal.example/");
    portal.sessionID = account.id;

    Proposal groups = adding({proposedGroup(40, "Group", {proposed(web(41, "In 1")), proposed(web(42, "In 2"))}),
                              proposed(web(43, "Beside"))});
    Proposal twice = adding({proposed(web(30, "Once")), proposed(web(30, "Again")), proposed(web(31, "Other"))});
    Proposal accounts = adding({proposed(Shortcut(id(44), "Portal", Target::url(portal))), proposed(web(45, "Plain"))});
    accounts.sessions = {account};
    Proposal fresh = adding({proposed(web(50, "First")), proposed(web(51, "Second"))}, BarDestination::newBar("Fresh"));
    Proposal removing = adding({proposed(web(30, "Docs"))});
    removing.bars[0].removals = {id(10)};
    Proposal plain = adding({proposed(web(30, "A")), proposed(web(31, "B")), renamed(web(10, "News"), "Latest")});

    struct Case {
        const char* name;
        Proposal proposal;
        std::vector<std::pair<ProposalEntry, bool>> steps;
    };
    const auto shortcut = [](int n) { return ProposalEntry::shortcut(id(n)); };
    const std::vector<Case> cases = {
        {"plain", plain, {{shortcut(30), true}, {shortcut(10), true}, {shortcut(30), false}, {shortcut(31), true}}},
        {"groups", groups, {{shortcut(41), true}, {shortcut(43), true}, {shortcut(40), true}, {shortcut(41), false},
                            {shortcut(40), false}}},
        {"twice", twice, {{shortcut(31), true}, {shortcut(30), true}, {shortcut(31), false}}},
        {"accounts", accounts, {{shortcut(45), true}, {ProposalEntry::session(account.id), true}, {shortcut(44), true},
                                {ProposalEntry::session(account.id), false}, {shortcut(45), false}}},
        {"new bar", fresh, {{shortcut(50), true}, {shortcut(51), true}, {shortcut(50), false}, {shortcut(51), false}}},
        {"removal", removing, {{shortcut(10), true}, {shortcut(30), true}, {shortcut(10), false}}},
    };
    for (const Case& c : cases) {
        inbox.present(c.proposal, std::nullopt, *store, {});
        std::size_t step = 0;
        for (const auto& [entry, leave] : c.steps) {
            inbox.setLeftOut(entry, leave, *store);
            ++step;
            ASSERT_TRUE(inbox.applying());
            const ReviewTally counted = ReviewTally::of(*inbox.applying());
            EXPECT_EQ(inbox.applyingTally(), counted) << c.name << ", step " << step;
            EXPECT_EQ(ReviewRules::summary(inbox.applyingTally(), inbox.leftOut().size()),
                      ReviewRules::summary(*inbox.applying(), inbox.leftOut()))
                << c.name << ", step " << step;
            EXPECT_EQ(ReviewRules::applyTitle(inbox.applyingTally()), ReviewRules::applyTitle(*inbox.applying()))
                << c.name << ", step " << step;
        }
    }
}

} // namespace
} // namespace vellquin::testing

namespace vellquin::testing {

// An assistant's proposal comes reviewed, with the picture it was reviewed
// against: shown with that review at once while the library is the same,
// reviewed again on the worker when it changed in between.
TEST_F(InboxReadingTest, AReviewedProposalIsReviewedAgainOnlyWhenTheLibraryChanged) {
    enum class Change { none, before, whileCounted };
    struct Row {
        const char* what;
        std::size_t proposed;
        Change change;
        bool readsFirst;
        bool reviewedAgain;
    };
    // A large one is counted on the worker, and shown as being read.
    const std::size_t large = ProposalInbox::countedAtOnce + 1;
    const Row rows[] = {
        {"the same library", 1, Change::none, false, false},
        {"a shortcut deleted in between", 1, Change::before, true, true},
        {"a large one, the same library", large, Change::none, true, false},
        {"a large one, a shortcut deleted while it is counted", large, Change::whileCounted, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<ProposedShortcut> shortcuts{proposed(web(30, "Docs"))};
        for (std::size_t i = 1; i < row.proposed; ++i)
            shortcuts.push_back(proposed(web(1000 + static_cast<int>(i), "Page " + std::to_string(i))));
        Proposal proposal = adding(std::move(shortcuts));
        LibrarySnapshot against = ProposalInbox::snapshot(*store);
        ProposalReview review = proposal.review(against, {}, {});
        // Marked, so that a review made again would differ.
        review.bars.at(0).items.push_back(review.bars.at(0).items.at(0));
        auto deleteOne = [&] { store->mutate([](Library& library) { library.shortcuts.pop_back(); }); };
        if (row.change == Change::before) deleteOne();

        inbox.presentReviewed({std::move(proposal), std::move(review), std::move(against)}, recorder(), *store);
        EXPECT_EQ(inbox.reading().has_value(), row.readsFirst);
        if (row.change == Change::whileCounted) deleteOne();
        finishReading();
        ASSERT_TRUE(inbox.review());
        EXPECT_EQ(inbox.review()->bars.at(0).items.size(), row.proposed + (row.reviewedAgain ? 0 : 1));
        EXPECT_EQ(inbox.review()->bars.at(0).items.at(0).name, "Docs");
        EXPECT_TRUE(inbox.dismiss(inbox.presentation()));
    }
}

} // namespace vellquin::testing

namespace vellquin::testing {
namespace {

// With an executor, a change of the showing bar's shortcuts alone is made
// on the worker from the store's shared value; the main loop only puts it
// in place, in one change, and the call hears once the file holds it.
TEST_F(InboxReadingTest, AChangeOfTheShownBarIsPreparedOnTheWorkerAndPutInPlaceAtOnce) {
    Counter changes(store->libraryChanged());
    const auto shown =
        inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store, recorder());
    const ProposalReview* drawn = inbox.review();
    ASSERT_TRUE(inbox.apply(shown, *store));
    EXPECT_EQ(changes.count, 0);
    // Meanwhile the presentation takes no other decision, and the review
    // the screen draws, which the worker shares, stays whole.
    EXPECT_FALSE(inbox.apply(shown, *store));
    EXPECT_FALSE(inbox.dismiss(shown));
    ASSERT_EQ(inbox.review(), drawn);
    EXPECT_EQ(drawn->bars.at(0).items.size(), 2u);

    inbox.waitForWorker();
    executor.runPending();
    EXPECT_EQ(shape(store->library().shortcuts), "News Tools[Calc] Docs Wiki");
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(inbox.proposal());
    store->waitForWrites();
    executor.runPending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::applied);
    EXPECT_TRUE(heard[0].notWritten.empty());
    // The call hears the whole review applied.
    ASSERT_EQ(heard[0].review.bars.size(), 1u);
    ASSERT_EQ(heard[0].review.bars[0].items.size(), 2u);
    EXPECT_EQ(heard[0].review.bars[0].items[1].name, "Wiki");
    EXPECT_EQ(shape(libraryOnDisk("library.json")->shortcuts), "News Tools[Calc] Docs Wiki");
}

TEST_F(InboxReadingTest, ABarChangedWhileItsChangeWasPreparedGetsItAsItIsThen) {
    const auto shown = inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    ASSERT_TRUE(inbox.apply(shown, *store));
    store->mutate([](Library& library) { library.add(web(40, "Mine")); });
    inbox.waitForWorker();
    executor.runPending();
    store->waitForWrites();
    executor.runPending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::applied);
    EXPECT_EQ(shape(store->library().shortcuts), "News Tools[Calc] Mine Docs");
    EXPECT_EQ(shape(libraryOnDisk("library.json")->shortcuts), "News Tools[Calc] Mine Docs");
}

TEST_F(InboxReadingTest, AProposalReplacedWhileItsChangeWasPreparedIsNotApplied) {
    const auto shown = inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    ASSERT_TRUE(inbox.apply(shown, *store));
    const auto newer = inbox.present(adding({proposed(web(31, "Wiki"))}), std::nullopt, *store, recorder());
    inbox.waitForWorker();
    executor.runPending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::replaced);
    EXPECT_EQ(inbox.presentation(), newer);
    EXPECT_EQ(shape(store->library().shortcuts), "News Tools[Calc]");
}

} // namespace
} // namespace vellquin::testing
