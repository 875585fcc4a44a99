#pragma once
// The one proposal that waits for the person's review: the proposal, its
// review against the library, the review of what would be applied (less
// the entries the person left out), the document's file name when it came
// from a file, and the decide callback of the assistant's tool call that
// waits on it.
//
// Proposals arrive only through present(): from the tool service (with a
// decide callback, no file name) or from a document (a file name, no
// callback). A newer proposal replaces a pending one, and the call waiting
// on the old one hears "replaced".
//
// Every present() hands out a new Presentation number. Decisions name the
// presentation the person saw: apply() and dismiss() with any other number
// (the proposal was replaced since it was shown) are refused and change
// nothing.
//
// Applying (ProposalInboxApply.cpp): with an executor, a change of the
// showing bar's shortcuts alone is made on the worker from the store's
// shared value and put in place on a later turn; until then the
// presentation takes no other decision, and a bar changed meanwhile gets
// the change as it is then. Anything else writes through the library store
// in this order: accounts, bars, bar renames, moves between bars, account
// removals (through the removeSession hook), bar removals; then the inbox is
// cleared and the waiting call answered "applied" with the review that was
// applied, once the shown bar's file, written off the main loop, holds the
// change. A write that fails keeps the shown bar's change (and a new or
// renamed bar, an account), which the store writes as soon as it can, and
// the decision says it is not saved; another bar's change, a move or a bar
// removal whose write fails is not made, and is named in notSavedItems or
// refused as notSaved. Whatever else the store could not do is logged and named in the
// decision (shortcuts) or marked refused in its review (moves, renames, bar
// removals), so the assistant never hears "applied" for it. A move
// writes its destination (at once, to disk) before it removes the source,
// and a move into a bar that already holds the shortcut's id (or one of its
// members') is skipped, leaving both bars as they were.
//
// Reading: presentLater() reads (a document's decoding) and reviews on the
// inbox's worker thread, and presents on the executor's turn once done; the
// screen shows reading() until then, and abandonReading() (the screen's
// Cancel) drops the work where it stands. The worker reads only what it is
// given: the proposal and a snapshot of the library, and the answers of the
// reachPath and verify hooks, asked on the main thread beforehand for the
// proposal's files and folders. A change of the library while it reads
// reviews it once more before it is shown. Without an executor it all runs
// at once.
//
// What is applied: leaving out a shortcut no other entry depends on (one
// id, at the top of an existing bar or of a new bar it does not empty, no
// members) moves the applying tally by that item alone; the applying review
// itself is worked out only when asked for (apply(), applying()). Leaving
// out anything else reviews what is left at once.
//
// Observation: proposal, review, leftOut, fileName, reading and
// presentation are observable; a setter tells only on a different value,
// setLeftOut() every time; applyingChanged() whenever the tally may have
// changed. Main thread only.

#include "Library/Bookmark.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/LibrarySnapshot.hpp"
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalEntry.hpp"
#include "Proposal/ProposalReview.hpp"
#include "Features/Proposals/ReviewTally.hpp"
#include "Support/Executor.hpp"
#include "Support/Lifetime.hpp"
#include "Support/Observable.hpp"
#include "Support/SerialQueue.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vellquin {

class LibraryStore;

class ProposalInbox {
public:
    // The person's answer to a pending proposal.
    struct Decision {
        enum class Kind { applied, declined, replaced };
        Kind kind;
        // applied: the review that was applied; moves, bar renames and bar
        // removals the store could not carry out are marked refused.
        ProposalReview review;
        // applied: the names of the entries the person left out.
        std::vector<std::string> leftOut;
        // applied: the proposed shortcuts the store could not write.
        std::vector<ID<Shortcut>> notWritten;
        // Whether `review` holds the person's review (applied, and declined
        // once shown).
        bool reviewed = false;
        // applied: why a write failed, when one did: what the person
        // applied is shown and kept, and written as soon as it can be, but
        // not on disk yet (or, for notSavedItems and entries refused as
        // notSaved, not changed at all).
        std::optional<std::string> notSaved;
        // applied: the proposed shortcuts not written because their bar's
        // file could not be.
        std::vector<ID<Shortcut>> notSavedItems;

        static Decision applied(ProposalReview review, std::vector<std::string> leftOut,
                                std::vector<ID<Shortcut>> notWritten = {}) {
            return {Kind::applied, std::move(review), std::move(leftOut), std::move(notWritten), true, std::nullopt, {}};
        }
        // declined: `seen` is the review the person declined, when it got
        // that far; the call's answer gives its verdicts (a row refused
        // since it was proposed is refused there too).
        static Decision declined(std::optional<ProposalReview> seen = std::nullopt) {
            const bool reviewed = seen.has_value();
            return {Kind::declined, seen ? std::move(*seen) : ProposalReview{}, {}, {}, reviewed, std::nullopt, {}};
        }
        static Decision replaced() { return {Kind::replaced, {}, {}, {}, false, std::nullopt, {}}; }

        friend bool operator==(const Decision&, const Decision&) = default;
    };
    using OnDecision = std::function<void(Decision)>;
    // Which present() a screen shows; 0 while nothing is pending.
    using Presentation = std::uint64_t;

    // What presentLater() reads on the worker, and what it tells.
    struct Reading {
        // Runs on the worker; may throw.
        std::function<Proposal()> read;
        std::optional<std::string> fileName;
        OnDecision onDecision;
        // On the main thread, with what read() threw.
        std::function<void(std::exception_ptr)> failed;
    };

    // An assistant's proposal as the tool service read and reviewed it,
    // with the picture of the library it was reviewed against.
    struct Reviewed {
        Proposal proposal;
        ProposalReview review;
        LibrarySnapshot against;
    };

    // Without an executor presentLater() reads and reviews at once.
    ProposalInbox();
    explicit ProposalInbox(Executor& executor);
    ~ProposalInbox();
    ProposalInbox(const ProposalInbox&) = delete;
    ProposalInbox& operator=(const ProposalInbox&) = delete;

    // Hooks the assistant link fills once.
    // The bookmark of a path inside a folder the person granted (the
    // reach of every review; named apart from the reach() operation).
    Proposal::Reach reachPath = [](const std::string&) { return std::optional<Bookmark>(); };
    // Whether a bookmark a document carries is one of ours.
    Proposal::BookmarkVerifier verify = [](const Bookmark&) { return false; };
    // Removes one browsing account from the app, after apply() returned.
    std::function<void(ID<Session>)> removeSession = [](ID<Session>) {};

    const std::optional<Proposal>& proposal() const { return *proposal_; }
    // Null while nothing is pending. A review is never changed once made
    // (a change makes a new one), so a pointer to it holds until
    // reviewChanged() tells.
    const ProposalReview* review() const { return review_->get(); }
    // The review of what Apply writes: the whole review while nothing is
    // left out, else worked out when first asked for after a change.
    const ProposalReview* applying() const { return applyingShared().get(); }
    // The counts of the whole review and of the applying one.
    const ReviewTally& wholeTally() const { return wholeTally_; }
    const ReviewTally& applyingTally() const { return applyingTally_; }
    // While a proposal is read and reviewed: the file name, or "" for an
    // assistant's.
    const std::optional<std::string>& reading() const { return *reading_; }
    const std::unordered_set<ProposalEntry>& leftOut() const { return *leftOut_; }
    const std::optional<std::string>& fileName() const { return *fileName_; }
    Presentation presentation() const { return *presentation_; }
    bool hasDecisionCallback() const { return static_cast<bool>(onDecision_); }

    sigc::signal<void()>& proposalChanged() { return proposal_.changed(); }
    sigc::signal<void()>& reviewChanged() { return review_.changed(); }
    sigc::signal<void()>& applyingChanged() { return applyingChanged_; }
    sigc::signal<void()>& readingChanged() { return reading_.changed(); }
    sigc::signal<void()>& leftOutChanged() { return leftOut_.changed(); }
    sigc::signal<void()>& fileNameChanged() { return fileName_.changed(); }
    sigc::signal<void()>& presentationChanged() { return presentation_.changed(); }
    // The presentation whose Apply is under way on the worker (0 for none):
    // it takes no other decision until its change is in place.
    Presentation preparing() const { return *preparing_; }
    sigc::signal<void()>& preparingChanged() { return preparing_.changed(); }

    // Makes the proposal the pending one; a pending one is answered
    // "replaced" first. Gives the new presentation's number.
    Presentation present(Proposal proposal, std::optional<std::string> fileName, LibraryStore& store,
                         OnDecision onDecision);
    // Reads and reviews on the worker, then presents as present() does; a
    // proposal being read is dropped (its call hears "replaced"). When
    // read() throws, failed() is told and the pending proposal stays.
    void presentLater(Reading reading, LibraryStore& store);
    // Presents a proposal reviewed elsewhere with that review while the
    // library is still the one it was reviewed against and it names no
    // bookmark (the tool's review trusts none); else reviews it again on
    // the worker first, as presentLater() does. A large one is counted on
    // the worker and shown as being read until then.
    void presentReviewed(Reviewed reviewed, OnDecision onDecision, LibraryStore& store);
    // The most items of a reviewed proposal presentReviewed() counts at once.
    static constexpr std::size_t countedAtOnce = 2000;
    // Drops the proposal being read; its call hears "declined".
    void abandonReading();
    // For tests and benchmarks: waits until the worker has handed back all
    // it was given (onto the executor, which still has to run it).
    void waitForWorker();
    // Hands freed pages back to the system, on the worker: for a screen
    // that let go of a large proposal's rows after the proposal went.
    void releaseMemory();
    // Frees what it is given on the worker (at once without one): a large
    // review or bar took the main loop a frame's time and more to free.
    void discard(std::shared_ptr<void> doomed);

    // Reviews the pending proposal again against the store's library.
    void refresh(LibraryStore& store);
    // Whether the review was made against the library as the store holds
    // it now and rests on nothing else that may have changed since (no
    // file or folder is proposed): refresh() would give the same.
    bool reviewIsCurrent(LibraryStore& store) const;
    // A picture of the whole library, sharing the store's libraries; a bar
    // whose file does not read is listed without a library.
    static LibrarySnapshot snapshot(LibraryStore& store);

    bool isLeftOut(const ProposalEntry& entry) const { return leftOut_->contains(entry); }
    // Leaves the entry out (true) or takes it back (false), then refreshes.
    void setLeftOut(const ProposalEntry& entry, bool leave, LibraryStore& store);
    // Gives a granted folder's bookmark to a proposed file or folder.
    void reach(ID<Shortcut> id, const Bookmark& bookmark, LibraryStore& store);
    // Puts an edited shortcut in place of the proposed one with its id.
    void replace(const Shortcut& shortcut, LibraryStore& store);

    // Applies what the person accepted of the presentation they saw. False,
    // and nothing changed, when that presentation is not the pending one or
    // nothing is left to apply.
    bool apply(Presentation shown, LibraryStore& store);
    // Ends the presentation the person saw as declined; false, and nothing
    // changed, when it is not the pending one.
    bool dismiss(Presentation shown);
    // At quit, when the executor turns no more: a change being prepared on
    // the worker goes in now, so it is written and its call answered.
    void settle(LibraryStore& store);

    // The review's heading: the proposal's title, else the file name, else
    // "Proposed changes".
    std::string title() const;

private:
    struct Planned;
    struct Pending;
    struct Prepared;
    struct Leftovers;
    struct Place;
    using Places = std::unordered_map<ID<Shortcut>, Place>;
    std::vector<std::string> leftOutNames() const;
    void clear();
    void finish(Decision decision);
    // The reading's stages on the main thread.
    void decoded(std::uint64_t number, std::shared_ptr<Proposal> proposal);
    void planned(std::uint64_t number, std::shared_ptr<Planned> plan);
    // Makes the reviewed proposal the pending one.
    void install(Planned plan, std::optional<std::string> fileName, OnDecision onDecision);
    // The applying review, shared with the worker that applies it.
    const std::shared_ptr<ProposalReview>& applyingShared() const;
    // Makes `whole` the review, keeping the one there when equal.
    void setReview(std::shared_ptr<ProposalReview> whole);
    // Takes the proposal, its reviews and index out, for discard().
    std::shared_ptr<Leftovers> takeLeftovers();
    // The whole review changed: its tally and index, and the applying one.
    void reviewed(ProposalReview review, LibraryStore& store);
    // Works out the applying review and its tally at once.
    void reviewApplying(LibraryStore& store);
    // Whether leaving out or taking back the entry moves the applying
    // tally by its own item alone; the item's place when it does.
    const Place* alone(const ProposalEntry& entry, bool leave) const;
    bool independent(const ProposalEntry& entry) const;
    void countKept();
    // Replaces the reading under way with a new one for `store`, whose call
    // waits on `onDecision`; gives its number.
    std::uint64_t beginReading(OnDecision onDecision, LibraryStore& store);
    // Ends the reading under way, if any, telling its call the decision.
    void dropReading(Decision decision);
    // Applying (ProposalInboxApply.cpp): reviews again if need be, then
    // applies at once or, for a change of the shown bar's shortcuts alone,
    // prepares it on the worker (mayPrepare, with an executor).
    bool decide(LibraryStore& store, bool mayPrepare);
    void prepare(std::shared_ptr<ProposalReview> applied, std::vector<std::string> names, LibraryStore& store);
    void installPrepared(std::shared_ptr<Prepared> job, LibraryStore& store);
    // Installs the jobs the worker has made ready, if they are still there.
    void installReady(LibraryStore& store);
    void applyNow(ProposalReview applied, std::vector<std::string> names, LibraryStore& store);

    Executor* executor_ = nullptr;
    Observable<std::optional<Proposal>> proposal_;
    // Shared, never changed in place: the screen draws it while the worker
    // applies it, and the last holder may take it apart.
    Observable<std::shared_ptr<ProposalReview>> review_;
    // The applying review when something is left out; worked out on demand.
    mutable std::shared_ptr<ProposalReview> applyingCache_;
    mutable bool applyingStale_ = false;
    LibraryStore* applyingStore_ = nullptr;
    ReviewTally wholeTally_;
    ReviewTally applyingTally_;
    sigc::signal<void()> applyingChanged_;
    // Each shortcut id of the whole review: its bar and item, and how many
    // items carry it.
    struct Place {
        std::size_t bar;
        std::size_t item;
        std::size_t count;
    };
    Places places_;
    // The picture the whole review was made against; absent when unknown.
    std::optional<LibrarySnapshot> reviewedAgainst_;
    // Per bar of the whole review: its top-level items not left out.
    std::vector<std::size_t> keptTop_;
    // Entries left out whose leaving out is not counted item by item.
    std::size_t dependentLeftOut_ = 0;
    Observable<std::optional<std::string>> reading_;
    std::unique_ptr<Pending> pending_;
    std::uint64_t readingNumber_ = 0;
    Observable<std::unordered_set<ProposalEntry>> leftOut_;
    Observable<std::optional<std::string>> fileName_;
    Observable<Presentation> presentation_{0};
    OnDecision onDecision_;
    Presentation lastPresentation_ = 0;
    // The presentation whose change is being prepared on the worker: it
    // takes no other decision meanwhile.
    Observable<Presentation> preparing_{0};
    // While a prepared change goes in, with the review it makes moot.
    bool installing_ = false;
    // The prepared changes the worker hands back, taken by the first of the
    // task it posts and settle().
    std::mutex readyLock_;
    std::vector<std::shared_ptr<Prepared>> ready_;
    Lifetime life_;
    // Declared last: it goes first, waiting for the task it runs.
    std::unique_ptr<SerialQueue> worker_;
};

} // namespace vellquin
