#include "Features/Proposals/ProposalInbox.hpp"

#include "Storage/LibraryStore.hpp"
#include "Support/HeapTuning.hpp"

#include <map>
#include <unordered_map>

namespace vellquin {

namespace {

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

// The hooks' answers for every file and folder a proposal names, asked on
// the main thread, so the review on the worker asks nothing of the app.
struct HookAnswers {
    std::unordered_map<std::string, std::optional<Bookmark>> reached;
    std::map<std::pair<Bytes, std::string>, bool> verified;

    void gather(const std::vector<ProposedShortcut>& shortcuts, const Proposal::Reach& reach,
                const Proposal::BookmarkVerifier& verify) {
        for (const ProposedShortcut& shortcut : shortcuts) {
            const ProposedTarget& target = shortcut.target;
            if (target.kind() == Target::Kind::group) {
                gather(target.members(), reach, verify);
                continue;
            }
            if (target.kind() != Target::Kind::file && target.kind() != Target::Kind::folder) continue;
            if (const std::optional<Bookmark>& bookmark = target.bookmark()) {
                verified.try_emplace({bookmark->data, bookmark->displayPath}, verify && verify(*bookmark));
            }
            if (std::optional<std::string> path = target.path(); path && !reached.contains(*path)) {
                reached.emplace(*path, reach ? reach(*path) : std::nullopt);
            }
        }
    }
};

} // namespace

struct ProposalInbox::Planned {
    Proposal proposal;
    ProposalReview review;
    ReviewTally tally;
    Places places;
    // The picture of the library the review was made against.
    std::optional<LibrarySnapshot> against;

    // Gives what the proposal left unnamed the names its review found
    // (Proposal::keepNames), then counts and indexes the review (on the
    // worker, for a reading or a large one).
    void finish() {
        proposal.keepNames(review);
        tally = ReviewTally::of(review);
        places.reserve(review.bars.size() == 1 ? review.bars[0].items.size() : 0);
        for (std::size_t b = 0; b < review.bars.size(); ++b) {
            const std::vector<ItemReview>& items = review.bars[b].items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                auto [at, added] = places.try_emplace(items[i].id, Place{b, i, 1});
                if (!added) ++at->second.count;
            }
        }
    }
};

// What a proposal let go of leaves: freed on the worker, whose allocator
// then hands the pages back, rather than on the main loop.
struct ProposalInbox::Leftovers {
    std::optional<Proposal> proposal;
    std::shared_ptr<ProposalReview> review;
    std::shared_ptr<ProposalReview> applying;
    Places places;
    // It may hold the last share of a library the store has moved on from.
    std::optional<LibrarySnapshot> against;
};

void ProposalInbox::releaseMemory() {
    discard(nullptr);
}

void ProposalInbox::discard(std::shared_ptr<void> doomed) {
    if (!worker_) return;
    worker_->async([doomed = std::move(doomed)]() mutable {
        doomed.reset();
        HeapTuning::release();
    });
}

std::shared_ptr<ProposalInbox::Leftovers> ProposalInbox::takeLeftovers() {
    auto leftovers = std::make_shared<Leftovers>();
    proposal_.update([&](std::optional<Proposal>& value) {
        leftovers->proposal = std::move(value);
        value.reset();
    });
    review_.update([&](std::shared_ptr<ProposalReview>& value) { leftovers->review = std::move(value); });
    leftovers->applying = std::move(applyingCache_);
    leftovers->places.swap(places_);
    leftovers->against = std::move(reviewedAgainst_);
    reviewedAgainst_.reset();
    return leftovers;
}

struct ProposalInbox::Pending {
    std::optional<std::string> fileName;
    OnDecision onDecision;
    std::function<void(std::exception_ptr)> failed;
    LibraryStore* store;
    // Set when the reading is dropped: the worker lets go of it there.
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
    // The library changed while it was reviewed.
    bool stale = false;
};

ProposalInbox::ProposalInbox() = default;

ProposalInbox::ProposalInbox(Executor& executor)
    : executor_(&executor), worker_(std::make_unique<SerialQueue>("proposal review")) {}

ProposalInbox::~ProposalInbox() {
    life_.end();
    if (pending_) pending_->abandoned->store(true);
    worker_.reset();
}

ProposalInbox::Presentation ProposalInbox::present(Proposal proposal, std::optional<std::string> fileName,
                                                   LibraryStore& store, OnDecision onDecision) {
    dropReading(Decision::replaced());
    Planned plan;
    plan.against = snapshot(store);
    plan.review = proposal.review(*plan.against, reachPath, verify);
    plan.proposal = std::move(proposal);
    plan.finish();
    applyingStore_ = &store;
    install(std::move(plan), std::move(fileName), std::move(onDecision));
    return lastPresentation_;
}

void ProposalInbox::install(Planned plan, std::optional<std::string> fileName, OnDecision onDecision) {
    if (proposal_->has_value()) finish(Decision::replaced());
    // The old proposal and review go before the new ones come: two large
    // reviews never stand side by side.
    discard(takeLeftovers());
    proposal_.set(std::move(plan.proposal));
    fileName_.set(std::move(fileName));
    onDecision_ = std::move(onDecision);
    leftOut_.set({});
    dependentLeftOut_ = 0;
    wholeTally_ = std::move(plan.tally);
    applyingTally_ = wholeTally_;
    applyingStale_ = false;
    places_ = std::move(plan.places);
    reviewedAgainst_ = std::move(plan.against);
    review_.set(std::make_shared<ProposalReview>(std::move(plan.review)));
    countKept();
    applyingChanged_.emit();
    presentation_.set(++lastPresentation_);
}

void ProposalInbox::presentLater(Reading reading, LibraryStore& store) {
    if (!executor_ || !worker_) {
        std::optional<Proposal> proposal;
        try {
            proposal = reading.read();
        } catch (...) {
            if (reading.failed) reading.failed(std::current_exception());
            return;
        }
        present(std::move(*proposal), std::move(reading.fileName), store, std::move(reading.onDecision));
        return;
    }
    const std::uint64_t number = beginReading(std::move(reading.onDecision), store);
    pending_->fileName = reading.fileName;
    pending_->failed = std::move(reading.failed);
    worker_->async([this, number, read = std::move(reading.read), abandoned = pending_->abandoned,
                    alive = life_.token(), executor = executor_] {
        std::shared_ptr<Proposal> proposal;
        std::exception_ptr failure;
        try {
            proposal = std::make_shared<Proposal>(read());
        } catch (...) {
            failure = std::current_exception();
        }
        if (abandoned->load()) return;
        executor->post(alive, [this, number, proposal = std::move(proposal), failure] {
            if (failure) {
                if (!pending_ || number != readingNumber_) return;
                std::function<void(std::exception_ptr)> failed = std::move(pending_->failed);
                pending_.reset();
                reading_.set(std::nullopt);
                if (failed) failed(failure);
                return;
            }
            decoded(number, proposal);
        });
    });
    reading_.set(reading.fileName.value_or(std::string()));
}

void ProposalInbox::presentReviewed(Reviewed reviewed, OnDecision onDecision, LibraryStore& store) {
    HookAnswers answers;
    for (const ProposedBar& bar : reviewed.proposal.bars) answers.gather(bar.shortcuts, reachPath, verify);
    if (answers.verified.empty() && reviewed.against.sameAs(snapshot(store))) {
        std::size_t items = 0;
        for (const BarReview& bar : reviewed.review.bars) items += bar.items.size();
        auto plan = std::make_shared<Planned>();
        plan->against = std::move(reviewed.against);
        plan->review = std::move(reviewed.review);
        plan->proposal = std::move(reviewed.proposal);
        if (!executor_ || !worker_ || items <= countedAtOnce) {
            dropReading(Decision::replaced());
            plan->finish();
            applyingStore_ = &store;
            install(std::move(*plan), std::nullopt, std::move(onDecision));
            return;
        }
        // Finished on the worker: at 20,000 items that took a frame's time
        // and more. Shown as being read until then; a library changed
        // meanwhile reviews it again.
        const std::uint64_t number = beginReading(std::move(onDecision), store);
        worker_->async([this, number, plan, abandoned = pending_->abandoned, alive = life_.token(),
                        executor = executor_]() mutable {
            plan->finish();
            if (abandoned->load()) return;
            executor->post(alive, [this, number, plan = std::move(plan)]() mutable { planned(number, std::move(plan)); });
        });
        reading_.set(std::string());
        return;
    }
    // The library changed in between: reviewed again, off the main thread.
    auto proposal = std::make_shared<Proposal>(std::move(reviewed.proposal));
    discard(std::make_shared<ProposalReview>(std::move(reviewed.review)));
    if (!executor_ || !worker_) {
        present(std::move(*proposal), std::nullopt, store, std::move(onDecision));
        return;
    }
    const std::uint64_t number = beginReading(std::move(onDecision), store);
    reading_.set(std::string());
    decoded(number, std::move(proposal));
}

std::uint64_t ProposalInbox::beginReading(OnDecision onDecision, LibraryStore& store) {
    dropReading(Decision::replaced());
    pending_ = std::make_unique<Pending>();
    pending_->onDecision = std::move(onDecision);
    pending_->store = &store;
    return ++readingNumber_;
}

void ProposalInbox::decoded(std::uint64_t number, std::shared_ptr<Proposal> proposal) {
    if (!pending_ || number != readingNumber_) {
        discard(std::move(proposal));
        return;
    }
    pending_->stale = false;
    auto answers = std::make_shared<HookAnswers>();
    for (const ProposedBar& bar : proposal->bars) answers->gather(bar.shortcuts, reachPath, verify);
    auto picture = std::make_shared<const LibrarySnapshot>(snapshot(*pending_->store));
    worker_->async([this, number, proposal = std::move(proposal), answers = std::move(answers),
                    picture = std::move(picture), abandoned = pending_->abandoned, alive = life_.token(),
                    executor = executor_] {
        Proposal::Reach reach = [&answers](const std::string& path) {
            auto found = answers->reached.find(path);
            return found == answers->reached.end() ? std::nullopt : found->second;
        };
        Proposal::BookmarkVerifier verifier = [&answers](const Bookmark& bookmark) {
            auto found = answers->verified.find({bookmark.data, bookmark.displayPath});
            return found != answers->verified.end() && found->second;
        };
        auto plan = std::make_shared<Planned>();
        plan->review = proposal->review(*picture, reach, verifier);
        if (abandoned->load()) return;
        plan->against = *picture;
        plan->proposal = std::move(*proposal);
        plan->finish();
        // The decoding's tree is gone: its pages go back to the system.
        HeapTuning::release();
        // Handed on, not kept by the task: a plan dropped is freed on the
        // worker, not on the main loop as the task goes.
        executor->post(alive, [this, number, plan = std::move(plan)]() mutable { planned(number, std::move(plan)); });
    });
}

void ProposalInbox::planned(std::uint64_t number, std::shared_ptr<Planned> plan) {
    if (!pending_ || number != readingNumber_) {
        // Dropped after the worker had finished it.
        discard(std::move(plan));
        return;
    }
    if (pending_->stale || (plan->against && !plan->against->sameAs(snapshot(*pending_->store)))) {
        // Reviewed against a library that has changed since.
        auto proposal = std::make_shared<Proposal>(std::move(plan->proposal));
        discard(std::move(plan));
        decoded(number, std::move(proposal));
        return;
    }
    std::unique_ptr<Pending> done = std::move(pending_);
    applyingStore_ = done->store;
    install(std::move(*plan), std::move(done->fileName), std::move(done->onDecision));
    plan.reset();
    reading_.set(std::nullopt);
}

void ProposalInbox::abandonReading() { dropReading(Decision::declined()); }

void ProposalInbox::dropReading(Decision decision) {
    if (!pending_) return;
    pending_->abandoned->store(true);
    OnDecision callback = std::move(pending_->onDecision);
    pending_.reset();
    reading_.set(std::nullopt);
    if (callback) callback(std::move(decision));
}

void ProposalInbox::waitForWorker() {
    if (worker_) worker_->sync([] {});
}

LibrarySnapshot ProposalInbox::snapshot(LibraryStore& store) {
    LibrarySnapshot::SharedLibraries libraries;
    std::unordered_map<ID<Bar>, std::size_t> counts;
    // The shown bar held after a damaged file stands in memory as an empty
    // stand-in that is never written: it is left out as a bar that does not
    // read, so no review or tool takes the stand-in for its contents.
    const bool shownHeld = store.isHeldAfterCorruption();
    for (const Bar& bar : store.bars()) {
        if (shownHeld && store.activeBarID() == bar.id) continue;
        LibraryStore::SharedBar shared = store.sharedBar(bar.id);
        if (!shared.library) continue;
        counts.emplace(bar.id, shared.shortcutCount);
        libraries.emplace(bar.id, std::move(shared.library));
    }
    LibrarySnapshot made = LibrarySnapshot::sharing(store.bars(), store.activeBarID(), std::move(libraries),
                                                    store.sessions(), std::move(counts));
    made.barIndexHeld = store.isIndexHeld();
    return made;
}

void ProposalInbox::refresh(LibraryStore& store) {
    if (installing_) return;
    if (pending_) pending_->stale = true;
    if (!proposal_->has_value()) {
        review_.set(nullptr);
        applyingCache_.reset();
        applyingStale_ = false;
        wholeTally_ = {};
        applyingTally_ = {};
        places_.clear();
        keptTop_.clear();
        applyingChanged_.emit();
        return;
    }
    LibrarySnapshot now = snapshot(store);
    ProposalReview whole = (*proposal_)->review(now, reachPath, verify);
    reviewedAgainst_ = std::move(now);
    reviewed(std::move(whole), store);
}

bool ProposalInbox::reviewIsCurrent(LibraryStore& store) const {
    if (!proposal_->has_value() || !reviewedAgainst_ || !reviewedAgainst_->sameAs(snapshot(store))) return false;
    // A file's or folder's review also rests on the folders granted since
    // and the bookmarks it carries, which the picture does not show.
    HookAnswers paths;
    for (const ProposedBar& bar : (*proposal_)->bars) paths.gather(bar.shortcuts, {}, {});
    return paths.reached.empty() && paths.verified.empty();
}

void ProposalInbox::reviewed(ProposalReview whole, LibraryStore& store) {
    applyingStore_ = &store;
    wholeTally_ = ReviewTally::of(whole);
    places_.clear();
    for (std::size_t b = 0; b < whole.bars.size(); ++b) {
        const std::vector<ItemReview>& items = whole.bars[b].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto [at, added] = places_.try_emplace(items[i].id, Place{b, i, 1});
            if (!added) ++at->second.count;
        }
    }
    setReview(std::make_shared<ProposalReview>(std::move(whole)));
    countKept();
    dependentLeftOut_ = 0;
    for (const ProposalEntry& entry : *leftOut_) dependentLeftOut_ += independent(entry) ? 0 : 1;
    reviewApplying(store);
}

void ProposalInbox::reviewApplying(LibraryStore& store) {
    applyingStore_ = &store;
    if (leftOut_->empty()) {
        applyingCache_.reset();
        applyingStale_ = false;
        applyingTally_ = wholeTally_;
    } else {
        applyingCache_ = std::make_shared<ProposalReview>(
            (*proposal_)->leavingOut(*leftOut_).review(snapshot(store), reachPath, verify));
        applyingStale_ = false;
        applyingTally_ = ReviewTally::of(*applyingCache_);
    }
    applyingChanged_.emit();
}

void ProposalInbox::countKept() {
    keptTop_.assign(*review_ ? (*review_)->bars.size() : 0, 0);
    for (std::size_t b = 0; b < keptTop_.size(); ++b) {
        for (const ItemReview& item : (*review_)->bars[b].items) {
            if (item.depth == 0 && (leftOut_->empty() || !leftOut_->contains(ProposalEntry::shortcut(item.id))))
                ++keptTop_[b];
        }
    }
}

const std::shared_ptr<ProposalReview>& ProposalInbox::applyingShared() const {
    if (leftOut_->empty() || !proposal_->has_value()) return *review_;
    if (applyingStale_ && applyingStore_) {
        applyingCache_ = std::make_shared<ProposalReview>(
            (*proposal_)->leavingOut(*leftOut_).review(snapshot(*applyingStore_), reachPath, verify));
        applyingStale_ = false;
    }
    return applyingCache_;
}

void ProposalInbox::setReview(std::shared_ptr<ProposalReview> whole) {
    // The same verdicts again tell no one.
    if (*review_ && whole && **review_ == *whole) return discard(std::move(whole));
    review_.set(std::move(whole));
}

bool ProposalInbox::independent(const ProposalEntry& entry) const {
    if (entry.kind() != ProposalEntry::Kind::shortcut || !*review_) return false;
    auto found = places_.find(ID<Shortcut>(entry.uuid()));
    if (found == places_.end() || found->second.count != 1) return false;
    const Place& place = found->second;
    const std::vector<ItemReview>& items = (*review_)->bars[place.bar].items;
    if (items[place.item].depth != 0) return false;
    // A group's members go with it.
    return place.item + 1 >= items.size() || items[place.item + 1].depth == 0;
}

const ProposalInbox::Place* ProposalInbox::alone(const ProposalEntry& entry, bool leave) const {
    if (!independent(entry)) return nullptr;
    const Place& place = places_.at(ID<Shortcut>(entry.uuid()));
    // A new bar that loses its last shortcut is not made, and one that gets
    // one back is: the bars' counts change with it.
    if ((*review_)->bars[place.bar].isNew && keptTop_[place.bar] == (leave ? 1u : 0u)) return nullptr;
    return &place;
}

void ProposalInbox::setLeftOut(const ProposalEntry& entry, bool leave, LibraryStore& store) {
    const bool was = leftOut_->contains(entry);
    const Place* item = proposal_->has_value() && *review_ ? alone(entry, leave) : nullptr;
    leftOut_.update([&](std::unordered_set<ProposalEntry>& set) {
        if (leave) {
            set.insert(entry);
        } else {
            set.erase(entry);
        }
    });
    // The whole review does not depend on what is left out, and a change of
    // the library has already reviewed it again: only the applying one is due.
    if (!proposal_->has_value() || !*review_) {
        refresh(store);
        return;
    }
    if (was == leave) return;
    if (!independent(entry)) dependentLeftOut_ = leave ? dependentLeftOut_ + 1 : dependentLeftOut_ - 1;
    if (item) {
        keptTop_[item->bar] = leave ? keptTop_[item->bar] - 1 : keptTop_[item->bar] + 1;
    } else {
        countKept();
    }
    // Counted item by item only while everything left out is: otherwise an
    // item's verdict in what is applied may differ from the whole review's.
    // A new bar left without shortcuts is not in what is applied, and the
    // bars there no longer line up with the whole review's.
    bool barDropped = false;
    for (std::size_t b = 0; b < keptTop_.size(); ++b) {
        const BarReview& bar = (*review_)->bars[b];
        barDropped = barDropped || (bar.isNew && !bar.items.empty() && keptTop_[b] == 0);
    }
    if (item && dependentLeftOut_ == 0 && !barDropped) {
        applyingTally_.move((*review_)->bars[item->bar].items[item->item], item->bar, leave ? -1 : 1);
        applyingStore_ = &store;
        applyingStale_ = true;
        if (leftOut_->empty()) applyingCache_.reset();
        applyingChanged_.emit();
        return;
    }
    reviewApplying(store);
}

void ProposalInbox::reach(ID<Shortcut> id, const Bookmark& bookmark, LibraryStore& store) {
    if (!proposal_->has_value()) return;
    Proposal copy = **proposal_;
    if (!copy.reach(id, bookmark)) return;
    proposal_.set(std::move(copy));
    refresh(store);
}

void ProposalInbox::replace(const Shortcut& shortcut, LibraryStore& store) {
    if (!proposal_->has_value()) return;
    Proposal copy = **proposal_;
    if (!copy.replace(shortcut)) return;
    proposal_.set(std::move(copy));
    refresh(store);
}

bool ProposalInbox::dismiss(Presentation shown) {
    if (!proposal_->has_value() || shown != *presentation_ || shown == *preparing_) return false;
    // The waiting call hears the verdicts as they were when declined.
    std::optional<ProposalReview> seen;
    if (onDecision_) {
        std::shared_ptr<ProposalReview> held;
        review_.update([&](std::shared_ptr<ProposalReview>& value) { held = std::move(value); });
        if (held) seen = std::move(*held);
    }
    clear();
    finish(Decision::declined(std::move(seen)));
    return true;
}

std::string ProposalInbox::title() const {
    if (proposal_->has_value() && (*proposal_)->title && !(*proposal_)->title->empty()) return *(*proposal_)->title;
    if (fileName_->has_value()) return **fileName_;
    return "Proposed changes";
}

std::vector<std::string> ProposalInbox::leftOutNames() const {
    std::vector<std::string> names;
    if (!*review_ || leftOut_->empty()) return names;
    const ProposalReview& whole = **review_;
    auto isLeftOut = [&](const ProposalEntry& entry) { return leftOut_->contains(entry); };
    for (const ItemReview& item : whole.items()) {
        if (isLeftOut(ProposalEntry::shortcut(item.id)))
            names.push_back(item.name.empty() ? std::string(vellquin::title(item.kind)) : item.name);
    }
    for (const MoveReview& move : whole.moves) {
        if (isLeftOut(ProposalEntry::move(move.id))) names.push_back(move.name.empty() ? "a shortcut" : move.name);
    }
    for (const BarRenameReview& rename : whole.barRenames) {
        if (isLeftOut(ProposalEntry::barRename(rename.id))) names.push_back("bar " + quoted(rename.from));
    }
    for (const BarRemovalReview& removal : whole.barRemovals) {
        if (isLeftOut(ProposalEntry::barRemoval(removal.id))) names.push_back("bar " + quoted(removal.name));
    }
    for (const SessionReview& session : whole.sessions) {
        if (isLeftOut(ProposalEntry::session(session.id))) names.push_back("account " + quoted(session.session.name));
    }
    return names;
}

void ProposalInbox::clear() {
    discard(takeLeftovers());
    applyingStale_ = false;
    wholeTally_ = {};
    applyingTally_ = {};
    keptTop_.clear();
    dependentLeftOut_ = 0;
    applyingChanged_.emit();
    leftOut_.set({});
    fileName_.set(std::nullopt);
    presentation_.set(0);
}

void ProposalInbox::finish(Decision decision) {
    OnDecision callback = std::move(onDecision_);
    onDecision_ = nullptr;
    if (callback) callback(std::move(decision));
}

} // namespace vellquin
