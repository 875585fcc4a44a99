// The proposal inbox: presenting, replacing, deciding on the presentation
// that was shown, leaving entries out, and applying through a real library
// store in a temporary support folder.
#include "Features/Proposals/ProposalInbox.hpp"

#include "Features/Proposals/ReviewRules.hpp"

#include "app/Features/Proposals/TwoBarStore.hpp"

#include "Storage/AtomicFile.hpp"
#include "support/MainLoopWait.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vellquin::testing {
namespace {

using Decision = ProposalInbox::Decision;

class InboxTest : public TwoBarStoreTest {
public:
    // A callback that records each decision it hears.
    ProposalInbox::OnDecision recorder() {
        return [this](Decision decision) { heard.push_back(std::move(decision)); };
    }

    std::vector<std::string> barNamesOnDisk() const {
        std::vector<std::string> out;
        for (const Bar& bar : barsOnDisk()) out.push_back(bar.name);
        return out;
    }
    std::string shapeOnDisk(const std::string& file) const {
        auto library = libraryOnDisk(file);
        return library ? shape(library->shortcuts) : "(none)";
    }

    static Proposal adding(std::vector<ProposedShortcut> shortcuts, BarDestination to = BarDestination::active()) {
        Proposal proposal;
        proposal.bars.emplace_back(std::move(to), std::move(shortcuts));
        return proposal;
    }

    // The shown bar's write, done on the store's worker, and its answer.
    void writesDone() {
        store->waitForWrites();
        executor.runPending();
    }

    ProposalInbox inbox;
    std::vector<Decision> heard;
};

TEST_F(InboxTest, PresentingReplacesAndTellsTheWaitingCall) {
    const auto first = inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    EXPECT_TRUE(inbox.hasDecisionCallback());
    ASSERT_TRUE(inbox.review());
    EXPECT_TRUE(inbox.review()->hasWork());
    EXPECT_EQ(inbox.applying(), inbox.review());

    // A document replaces the tool's proposal: the call hears "replaced".
    const auto second = inbox.present(adding({proposed(web(31, "Wiki"))}), "wiki.vellquin", *store, nullptr);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::replaced);
    EXPECT_NE(first, second);
    EXPECT_EQ(inbox.presentation(), second);
    EXPECT_FALSE(inbox.hasDecisionCallback());
    EXPECT_EQ(inbox.fileName(), "wiki.vellquin");

    // Anything presented over a document tells nobody.
    inbox.present(adding({proposed(web(32, "Blog"))}), std::nullopt, *store, recorder());
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(inbox.fileName());
}

TEST_F(InboxTest, DecisionsAboutAReplacedPresentationAreRefused) {
    const auto shown = inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    const auto newer = inbox.present(adding({proposed(web(31, "Wiki"))}), std::nullopt, *store, recorder());
    ASSERT_EQ(heard.size(), 1u);

    // The person pressed Apply or Cancel on the screen of the first one.
    EXPECT_FALSE(inbox.apply(shown, *store));
    EXPECT_FALSE(inbox.dismiss(shown));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(inbox.presentation(), newer);
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"News", "Tools"}));

    EXPECT_TRUE(inbox.dismiss(newer));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].kind, Decision::Kind::declined);
    EXPECT_FALSE(inbox.proposal());
    EXPECT_EQ(inbox.presentation(), 0u);
    // Nothing pending: every decision is refused.
    EXPECT_FALSE(inbox.dismiss(0));
    EXPECT_FALSE(inbox.apply(0, *store));
}

// News renamed, the removal of Tools and the move of Mail, none of them
// named by the proposal; all three deleted in the Manager before the
// person declines: the rows keep their names, every refused row is counted,
// and the waiting call hears the verdicts the person saw.
TEST_F(InboxTest, StaleRowsKeepTheirNamesAndADeclinedCallHearsThemRefused) {
    Proposal proposal = adding({});
    ProposedShortcut rename = renamed(web(10, "News"), "Headlines");
    rename.isChange = true;
    proposal.bars[0].shortcuts.push_back(rename);
    proposal.bars[0].removals.push_back(id(11));
    proposal.moves.push_back(ShortcutMove(id(20), std::nullopt, BarDestination::active()));
    inbox.present(std::move(proposal), std::nullopt, *store, recorder());
    ASSERT_TRUE(inbox.review());
    EXPECT_EQ(inbox.review()->bars[0].items[0].verdict, Verdict::changed());

    store->mutate([](Library& library) { library.shortcuts.clear(); });
    ASSERT_TRUE(store->mutate(id<Bar>(2), [](Library& library) { library.shortcuts.clear(); }));
    inbox.refresh(*store);

    const ProposalReview& review = *inbox.review();
    struct Row {
        std::string name;
        Verdict verdict;
    };
    const std::vector<Row> rows = {{review.bars[0].items[0].name, review.bars[0].items[0].verdict},
                                   {review.bars[0].items[1].name, review.bars[0].items[1].verdict},
                                   {review.moves[0].name, review.moves[0].verdict}};
    const std::vector<std::string> expected = {"Headlines", "Tools", "Mail"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i]);
        EXPECT_EQ(rows[i].verdict.kind(), Verdict::Kind::refused) << expected[i];
    }
    EXPECT_EQ(ReviewRules::summary(inbox.applyingTally(), 0), "3 refused.");

    EXPECT_TRUE(inbox.dismiss(inbox.presentation()));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::declined);
    EXPECT_TRUE(heard[0].reviewed);
    EXPECT_EQ(heard[0].review.bars[0].items[0].verdict, Verdict::refused(Refusal::gone));
}

TEST_F(InboxTest, LeavingEverythingOutLeavesNothingToApply) {
    const auto shown = inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    inbox.setLeftOut(ProposalEntry::shortcut(id(30)), true, *store);
    EXPECT_TRUE(inbox.review()->hasWork());
    EXPECT_FALSE(inbox.applying()->hasWork());

    EXPECT_FALSE(inbox.apply(shown, *store));
    EXPECT_TRUE(inbox.proposal());
    EXPECT_TRUE(heard.empty());

    inbox.setLeftOut(ProposalEntry::shortcut(id(30)), false, *store);
    EXPECT_EQ(inbox.applying(), inbox.review());
    // A new presentation starts with nothing left out.
    inbox.setLeftOut(ProposalEntry::shortcut(id(30)), true, *store);
    inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    EXPECT_TRUE(inbox.leftOut().empty());
}

TEST_F(InboxTest, Titles) {
    struct Row {
        const char* name;
        std::optional<std::string> title;
        std::optional<std::string> fileName;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"the proposal's title", "Tidy up", "a.vellquin", "Tidy up"},
        {"an empty title gives the file name", "", "a.vellquin", "a.vellquin"},
        {"a tool's proposal without a title", std::nullopt, std::nullopt, "Proposed changes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Proposal proposal = adding({proposed(web(30, "Docs"))});
        proposal.title = row.title;
        inbox.present(proposal, row.fileName, *store, nullptr);
        EXPECT_EQ(inbox.title(), row.expected);
    }
}

TEST_F(InboxTest, ReachAndReplaceChangeOnlyAProposedShortcut) {
    Access access;
    inbox.verify = access.verify();
    inbox.present(adding({proposedFile(30, "Notes", "/granted/notes.txt")}), std::nullopt, *store, recorder());
    ASSERT_EQ(inbox.review()->items().at(0).verdict.kind(), Verdict::Kind::needsAccess);

    // The person granted the folder on the review screen.
    inbox.reach(id(30), access.signedBookmark("/granted/notes.txt"), *store);
    EXPECT_EQ(inbox.review()->items().at(0).verdict.kind(), Verdict::Kind::added);

    const Proposal before = *inbox.proposal();
    inbox.replace(web(99, "Elsewhere"), *store);
    EXPECT_EQ(inbox.proposal(), before);
    inbox.replace(web(30, "Now a page"), *store);
    EXPECT_EQ(inbox.review()->items().at(0).name, "Now a page");
}

TEST_F(InboxTest, SnapshotListsAnUnreadableBarWithoutItsLibrary) {
    writeText(file("library-0000aaaa.json"), "{ damaged");
    const LibrarySnapshot picture = ProposalInbox::snapshot(*store);
    ASSERT_EQ(picture.bars.size(), 2u);
    EXPECT_TRUE(picture.library(home.id));
    EXPECT_FALSE(picture.library(work.id));
}

TEST_F(InboxTest, ApplyWritesInOrderAndAnswersApplied) {
    Proposal proposal;
    const Session account(id<Session>(40), "Clients", std::nullopt);
    proposal.sessions = {account};
    URLTarget portal = page("https://portal.example/");
    portal.sessionID = account.id;
    proposal.bars = {
        ProposedBar(BarDestination::newBar("Projects"),
                    {proposed(Shortcut(id(41), "Portal", Target::url(portal)))}),
        ProposedBar(BarDestination::newBar("Projects"), {proposed(web(42, "Tracker"))}),
    };
    proposal.renameBars = {BarRename(work.id, "Office")};
    proposal.moves = {ShortcutMove(id(10), home.id, BarDestination::newBar("Projects")),
                      ShortcutMove(id(20), work.id, BarDestination::existing(home.id))};
    proposal.removeBars = {work.id};

    const auto shown = inbox.present(proposal, std::nullopt, *store, recorder());
    ASSERT_TRUE(inbox.apply(shown, *store));
    writesDone();
    store->flush();

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::applied);
    EXPECT_TRUE(heard[0].notWritten.empty());
    EXPECT_FALSE(inbox.proposal());

    // Two new bars of one name are one bar; the moved shortcut joined it;
    // the renamed bar was emptied by its move and then removed.
    EXPECT_EQ(barNamesOnDisk(), (std::vector<std::string>{"Home", "Projects"}));
    const Bar projects = barsOnDisk().at(1);
    EXPECT_EQ(shapeOnDisk(projects.file), "Portal Tracker News");
    EXPECT_EQ(shapeOnDisk("library.json"), "Tools[Calc] Mail");
    EXPECT_EQ(sessionsOnDisk(), std::vector<Session>{Session(account.id, "Clients", 0)});
    EXPECT_FALSE(exists("library-0000aaaa.json"));
}

TEST_F(InboxTest, TheCallIsAnsweredOnceTheShownBarsFileHoldsTheChange) {
    Counter changes(store->libraryChanged());
    const auto shown =
        inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store, recorder());
    ASSERT_TRUE(inbox.apply(shown, *store));
    // Shown at once, as one change; written off the main thread.
    EXPECT_EQ(shape(store->library().shortcuts), "News Tools[Calc] Docs Wiki");
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(inbox.proposal());
    writesDone();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::applied);
    EXPECT_TRUE(heard[0].notWritten.empty());
    EXPECT_EQ(shapeOnDisk("library.json"), "News Tools[Calc] Docs Wiki");
    EXPECT_EQ(changes.count, 1);
}

// A disk whose every flush is held until released, standing in for one
// that takes seconds: a flush on the main thread, or a wait there for one
// held on a worker, is what froze the app at Apply.
struct HeldDisk {
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool released = false;
    static inline std::thread::id mainThread;
    static inline std::atomic<int> onMainThread{0};
    static inline std::atomic<int> waitedOut{0};

    static int sync(int fd) {
        if (std::this_thread::get_id() == mainThread) {
            ++onMainThread;
            return ::fsync(fd);
        }
        std::unique_lock held(lock);
        // Only a main thread waiting on this worker keeps it held this long.
        if (!changed.wait_for(held, waitLimit, [] { return released; })) ++waitedOut;
        return ::fsync(fd);
    }
    static void release() {
        std::lock_guard held(lock);
        released = true;
        changed.notify_all();
    }

    HeldDisk() {
        released = false;
        mainThread = std::this_thread::get_id();
        onMainThread = 0;
        waitedOut = 0;
        AtomicFile::setSync(&sync);
    }
    ~HeldDisk() {
        release();
        AtomicFile::setSync(nullptr);
    }
};

TEST_F(InboxTest, AnApplyNeverWaitsOnTheDiskOnTheMainLoop) {
    std::vector<ProposedShortcut> imported;
    for (int i = 0; i < 300; ++i) imported.push_back(proposed(web(1000 + i, "Imported " + std::to_string(i))));
    Proposal proposal;
    proposal.bars.emplace_back(BarDestination::newBar("Imports"), std::move(imported));
    proposal.renameBars = {BarRename(work.id, "Office")};
    const auto shown = inbox.present(proposal, std::nullopt, *store, recorder());
    {
        HeldDisk disk;
        ASSERT_TRUE(inbox.apply(shown, *store));
        // Returned with every flush still held: shown at once, answered
        // once on disk, and the loop turns meanwhile.
        EXPECT_EQ(HeldDisk::onMainThread, 0);
        std::vector<std::string> names;
        for (const Bar& bar : store->bars()) names.push_back(bar.name);
        EXPECT_EQ(names, (std::vector<std::string>{"Home", "Office", "Imports"}));
        EXPECT_EQ(store->library(store->bars().at(2).id)->shortcuts.size(), 300u);
        executor.runPending();
        EXPECT_TRUE(heard.empty());
        HeldDisk::release();
        writesDone();
        EXPECT_EQ(HeldDisk::waitedOut, 0);
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::applied);
    EXPECT_FALSE(heard[0].notSaved);
    EXPECT_EQ(barNamesOnDisk(), (std::vector<std::string>{"Home", "Office", "Imports"}));
    auto onDisk = libraryOnDisk(barsOnDisk().at(2).file);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->shortcuts.size(), 300u);
}

TEST_F(InboxTest, ApplyReviewsAgainOnlyWhatChangedSinceItsReview) {
    const auto shown = inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, recorder());
    // Unchanged since: applied as reviewed.
    ASSERT_TRUE(inbox.apply(shown, *store));
    writesDone();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Decision::Kind::applied);

    // Docs is on the bar now: a second proposal of it, the library changed
    // after its review, is reviewed again and finds nothing to add.
    const auto again = inbox.present(adding({proposed(web(31, "Wiki"))}), std::nullopt, *store, recorder());
    store->mutate([](Library& library) { library.add(web(31, "Wiki")); });
    EXPECT_FALSE(inbox.apply(again, *store));
    EXPECT_EQ(shape(store->library().shortcuts), "News Tools[Calc] Docs Wiki");
}

TEST_F(InboxTest, AppliedDecisionNamesWhatWasLeftOut) {
    Proposal proposal = adding({proposedGroup(30, "", {proposed(web(31, "Inner"))}), proposed(web(32, "Kept"))});
    proposal.moves = {ShortcutMove(id(20), work.id, BarDestination::existing(home.id))};
    proposal.renameBars = {BarRename(work.id, "Office")};

    const auto shown = inbox.present(proposal, std::nullopt, *store, recorder());
    inbox.setLeftOut(ProposalEntry::shortcut(id(30)), true, *store);
    inbox.setLeftOut(ProposalEntry::barRename(work.id), true, *store);
    ASSERT_TRUE(inbox.apply(shown, *store));
    writesDone();

    ASSERT_EQ(heard.size(), 1u);
    // The member went with its group but was not unchecked itself.
    EXPECT_EQ(heard[0].leftOut, (std::vector<std::string>{"Group", "bar \u201CWork\u201D"}));
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"News", "Tools", "Kept", "Mail"}));
}

TEST_F(InboxTest, AccountRemovalsComeAfterTheApply) {
    write("sessions.json", SessionIndex({Session(id<Session>(50), "Old", 1)}));
    store = makeStore();
    std::vector<ID<Session>> removed;
    inbox.removeSession = [&](ID<Session> account) { removed.push_back(account); };
    Proposal proposal;
    proposal.removeSessions = {id<Session>(50)};

    ASSERT_TRUE(inbox.apply(inbox.present(proposal, std::nullopt, *store, recorder()), *store));
    writesDone();
    EXPECT_EQ(removed, std::vector<ID<Session>>{id<Session>(50)});
    EXPECT_EQ(store->sessions().size(), 1u);
}

// Moves between bars: the destination is on disk before the source lets
// go, and a destination that already holds the id is left alone.
TEST_F(InboxTest, MovesWriteTheDestinationFirst) {
    Proposal proposal;
    proposal.moves = {ShortcutMove(id(11), home.id, BarDestination::existing(work.id)),
                      ShortcutMove(id(20), work.id, BarDestination::existing(home.id))};

    ASSERT_TRUE(inbox.apply(inbox.present(proposal, std::nullopt, *store, recorder()), *store));
    writesDone();
    // No clock moved: every write is already on disk.
    EXPECT_EQ(shapeOnDisk("library-0000aaaa.json"), "Tools[Calc]");
    EXPECT_EQ(shapeOnDisk("library.json"), "News Mail");
    ASSERT_EQ(heard.size(), 1u);
    for (const MoveReview& move : heard[0].review.moves) EXPECT_EQ(move.verdict, Verdict::moved());
}

TEST_F(InboxTest, AMoveIntoABarThatHoldsTheIdIsSkipped) {
    // Work already holds a shortcut with News's id (a copy edited there).
    write("library-0000aaaa.json", Library(1, {web(20, "Mail"), web(10, "News, edited on Work")}));
    Proposal proposal;
    proposal.moves = {ShortcutMove(id(10), home.id, BarDestination::existing(work.id))};
    const auto shown = inbox.present(proposal, std::nullopt, *store, recorder());
    if (!inbox.applying()->hasWork()) GTEST_SKIP() << "the review already refuses this move";

    clearLog();
    ASSERT_TRUE(inbox.apply(shown, *store));
    writesDone();
    store->flush();
    // Both copies stay where they were.
    EXPECT_EQ(shapeOnDisk("library.json"), "News Tools[Calc]");
    EXPECT_EQ(shapeOnDisk("library-0000aaaa.json"), "Mail News, edited on Work");
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_EQ(heard[0].review.moves.size(), 1u);
    EXPECT_EQ(heard[0].review.moves[0].verdict, Verdict::refused(Refusal::duplicate));
}

// A file turned into a folder after the review: its write fails. What the
// store keeps (the shown bar's change, a rename) stays and the decision
// says it is not saved; what it refuses (another bar's change, a removal)
// is not made and is named as not saved; neither is ever "not written"
// for a bar that did not change.
TEST_F(InboxTest, AWriteTheFolderRefusesIsKeptOrRefusedAndTheDecisionSaysNotSaved) {
    auto notSaved = [](const std::string& file) {
        return "The file \u201C" + file + "\u201D couldn\u2019t be saved.";
    };
    Proposal renaming;
    renaming.renameBars = {BarRename(work.id, "Office")};
    Proposal removing;
    removing.removeBars = {work.id};
    struct Row {
        const char* name;
        Proposal proposal;
        std::string file;
        std::function<void(const Decision&)> check;
    };
    const Row rows[] = {
        {"a shortcut added to the shown bar: kept", adding({proposed(web(30, "Docs"))}), "library.json",
         [&](const Decision& decision) {
             EXPECT_TRUE(decision.notSavedItems.empty());
             EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"News", "Tools", "Docs"}));
         }},
        {"a shortcut added to another bar: not made", adding({proposed(web(31, "Wiki"))}, BarDestination::existing(work.id)),
         "library-0000aaaa.json",
         [&](const Decision& decision) {
             EXPECT_EQ(decision.notSavedItems, std::vector<ID<Shortcut>>{id(31)});
             EXPECT_TRUE(names(store->library(work.id)->shortcuts).empty());
         }},
        {"a bar renamed: kept", renaming, "bars.json",
         [&](const Decision&) { EXPECT_EQ(store->bars()[1].name, "Office"); }},
        {"a bar removed: not made", removing, "bars.json",
         [&](const Decision& decision) {
             EXPECT_EQ(decision.review.barRemovals[0].verdict, Verdict::refused(Refusal::notSaved));
             EXPECT_EQ(store->bars().size(), 2u);
             EXPECT_TRUE(exists("library-0000aaaa.json"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        heard.clear();
        SetUp();
        const auto shown = inbox.present(row.proposal, std::nullopt, *store, recorder());
        ASSERT_TRUE(inbox.applying()->hasWork());
        // Written nowhere: a folder in its place, or for another bar (which
        // must still read) a link into a plain file, which reads as empty.
        std::filesystem::remove(file(row.file));
        if (row.file == work.file) {
            writeText(file("plain"), "");
            std::filesystem::create_symlink(file("plain") / row.file, file(row.file));
        } else {
            std::filesystem::create_directory(file(row.file));
        }
        ASSERT_TRUE(inbox.apply(shown, *store));
        writesDone();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].kind, Decision::Kind::applied);
        EXPECT_EQ(heard[0].notSaved, notSaved(row.file));
        EXPECT_TRUE(heard[0].notWritten.empty());
        row.check(heard[0]);
        store.reset();
        emptySupportFolder();
    }
}

TEST_F(InboxTest, ABarHeldAfterADamagedFileIsRefusedAsUnreadable) {
    // The showing bar's file is damaged: the store shows an empty stand-in
    // and writes nothing to that file until the person starts afresh. A
    // review never takes the stand-in for the bar.
    writeText(file("library.json"), "{ damaged");
    store = makeStore();
    ASSERT_TRUE(store->isHeldAfterCorruption());
    EXPECT_EQ(ProposalInbox::snapshot(*store).library(home.id), nullptr);
    Proposal moving;
    moving.moves = {ShortcutMove(id(20), work.id, BarDestination::existing(home.id))};
    for (const Proposal& proposal : {adding({proposed(web(30, "Docs"))}), adding({proposed(web(31, "Wiki"))},
                                                                                 BarDestination::existing(home.id)),
                                     moving}) {
        const auto shown = inbox.present(proposal, std::nullopt, *store, recorder());
        const ProposalReview& review = *inbox.applying();
        EXPECT_FALSE(review.hasWork());
        for (const BarReview& bar : review.bars) EXPECT_EQ(bar.refusal, Refusal::unreadableBar);
        for (const MoveReview& move : review.moves) EXPECT_EQ(move.verdict, Verdict::refused(Refusal::unreadableBar));
        EXPECT_TRUE(inbox.dismiss(shown));
    }
    store->flush();
    EXPECT_EQ(readText(file("library.json")), "{ damaged");
}

} // namespace
} // namespace vellquin::testing
