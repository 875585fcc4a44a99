// Applying the pending proposal through the library store.
#include "Features/Proposals/ProposalInbox.hpp"

#include "Platform/Log.hpp"
#include "Storage/JSONStoreCore.hpp"
#include "Storage/LibraryStore.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vellquin {

namespace {

bool hasBar(const LibraryStore& store, ID<Bar> id) {
    const std::vector<Bar>& bars = store.bars();
    return std::any_of(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.id == id; });
}

void logNotWritten(const std::string& what, Refusal why) {
    Log::app().error("apply: not written: " + what + ": " + std::string(description(why)));
}

// A top-level item of a bar review that would have written.
bool writesAtTop(const ItemReview& item) { return item.depth == 0 && item.verdict.writes(); }

// An item as the log names it.
std::string quotedName(const ItemReview& item, const BarReview& bar) {
    return "\u201C" + item.name + "\u201D on " + bar.name;
}

std::vector<ID<Shortcut>> writingItems(const BarReview& bar) {
    std::vector<ID<Shortcut>> ids;
    for (const ItemReview& item : bar.items) {
        if (writesAtTop(item)) ids.push_back(item.id);
    }
    return ids;
}

std::string itemName(const BarReview& bar, ID<Shortcut> id) {
    for (const ItemReview& item : bar.items) {
        if (item.id == id) return quotedName(item, bar);
    }
    return id.uuid.text();
}

// writingItems(bar), each with its itemName, in one walk: the bar may be
// gone by the time a write tells it failed.
std::vector<std::pair<ID<Shortcut>, std::string>> namedItems(const BarReview& bar) {
    std::vector<std::pair<ID<Shortcut>, std::string>> named;
    for (const ItemReview& item : bar.items) {
        if (writesAtTop(item)) named.emplace_back(item.id, quotedName(item, bar));
    }
    return named;
}

// The log's lines for items not written, or for their bar when it had none.
void logNotWritten(const std::vector<std::string>& items, const std::string& barName, std::string_view why) {
    for (const std::string& item : items) Log::app().error("apply: not written: " + item + ": " + std::string(why));
    if (items.empty()) Log::app().error("apply: not written: bar \u201C" + barName + "\u201D: " + std::string(why));
}

using Decision = ProposalInbox::Decision;

// The writes still under way; the last to end answers the call.
struct Writes {
    std::size_t waiting = 1;
    std::vector<ID<Shortcut>> notWritten;
    std::vector<ID<Shortcut>> notSavedItems;
    // The first write that failed.
    std::optional<std::string> notSaved;
    Decision decision = Decision::declined();
    ProposalInbox::OnDecision callback;

    void failed(std::optional<std::string> error) {
        if (error && !notSaved) notSaved = std::move(error);
    }

    void settle() {
        if (--waiting != 0) return;
        decision.notWritten.insert(decision.notWritten.end(), notWritten.begin(), notWritten.end());
        decision.notSavedItems.insert(decision.notSavedItems.end(), notSavedItems.begin(), notSavedItems.end());
        if (notSaved && !decision.notSaved) decision.notSaved = std::move(notSaved);
        ProposalInbox::OnDecision told = std::move(callback);
        callback = nullptr;
        if (told) told(std::move(decision));
    }
};

// What a bar's write tells: a change refused names the bar's items
// (`named`, as namedItems() gives them) as not written, or not saved when
// its file would not take it; a change kept whose write failed says why.
// The last write to end answers the call.
std::function<void(bool)> barWritten(std::shared_ptr<Writes> writes, LibraryStore& store,
                                     std::vector<std::pair<ID<Shortcut>, std::string>> named, std::string barName) {
    ++writes->waiting;
    return [writes, store = &store, named = std::move(named), barName = std::move(barName)](bool written) {
        if (written) {
            // Kept, shown and pending when its write failed.
            writes->failed(store->saveError());
        } else {
            std::optional<std::string> refused = store->takeRefusedWrite();
            std::vector<std::string> names;
            for (const auto& [item, name] : named) {
                (refused ? writes->notSavedItems : writes->notWritten).push_back(item);
                names.push_back(name);
            }
            logNotWritten(names, barName, refused ? *refused : "the bar's file was not written");
            writes->failed(std::move(refused));
        }
        writes->settle();
    };
}

std::function<void(bool)> barWritten(std::shared_ptr<Writes> writes, LibraryStore& store, const BarReview& bar) {
    return barWritten(std::move(writes), store, namedItems(bar), bar.name);
}

// Whether applying changes the shown bar's shortcuts and nothing else.
bool onlyTheShownBar(const ProposalReview& applied, const LibraryStore& store) {
    const std::optional<ID<Bar>>& shown = store.activeBarID();
    if (!shown || store.isPreviewing() || store.isHeldAfterCorruption() || store.isLoading()) return false;
    if (!applied.sessionsToWrite().empty() || !applied.sessionsToRemove().empty()) return false;
    std::size_t writing = 0;
    for (const BarReview& bar : applied.bars) {
        if (!bar.writes()) continue;
        if (bar.isNew || bar.barID != shown) return false;
        ++writing;
    }
    if (writing != 1) return false;
    auto writes = [](const auto& reviews, Verdict::Kind kind) {
        return std::any_of(reviews.begin(), reviews.end(), [&](const auto& r) { return r.verdict.kind() == kind; });
    };
    return !writes(applied.barRenames, Verdict::Kind::changed) && !writes(applied.moves, Verdict::Kind::moved) &&
           !writes(applied.barRemovals, Verdict::Kind::removed);
}

} // namespace

// The shown bar's new library, made on the worker from the store's shared
// value, and what the call is answered with.
struct ProposalInbox::Prepared {
    Presentation presentation = 0;
    // Shared with the inbox and the screen while it is prepared: read only.
    std::shared_ptr<ProposalReview> applied;
    std::vector<std::string> names;
    // The written bar's name, and its items as a failed write names them.
    std::string barName;
    std::vector<std::pair<ID<Shortcut>, std::string>> named;
    std::shared_ptr<const Library> base;
    Library edited;
    std::shared_ptr<const Library> shared;
    // Items the bar, as it was, could not take.
    std::vector<std::pair<ID<Shortcut>, std::string>> undone;
    // Until the store has the change: a forced end meanwhile says so.
    std::shared_ptr<const void> expected;
};

bool ProposalInbox::apply(Presentation shown, LibraryStore& store) {
    if (!proposal_->has_value() || shown != *presentation_ || shown == *preparing_) return false;
    return decide(store, true);
}

bool ProposalInbox::decide(LibraryStore& store, bool mayPrepare) {
    // Reviewed again only when something changed since: a second review of
    // a large proposal held the main loop for seconds.
    if (!reviewIsCurrent(store)) refresh(store);
    if (!applying() || !applying()->hasWork()) return false;
    std::vector<std::string> names = leftOutNames();
    // Shared, not copied: a large review took a frame's time and more to copy.
    std::shared_ptr<ProposalReview> applied = applyingShared();
    if (mayPrepare && executor_ && worker_ && onlyTheShownBar(*applied, store)) {
        prepare(std::move(applied), std::move(names), store);
        return true;
    }
    // Applying marks what the store refused in its own copy.
    applyNow(*applied, std::move(names), store);
    return true;
}

void ProposalInbox::prepare(std::shared_ptr<ProposalReview> applied, std::vector<std::string> names,
                            LibraryStore& store) {
    // The bar is copied and edited off the main loop; the loop only puts
    // the result in place. Until then the presentation takes no decision.
    auto job = std::make_shared<Prepared>();
    job->presentation = *presentation_;
    job->applied = std::move(applied);
    job->names = std::move(names);
    job->base = store.sharedLibrary(*store.activeBarID());
    if (!job->base) return applyNow(*job->applied, std::move(job->names), store);
    job->expected = JSONStoreCore::expectChange("an applied proposal");
    preparing_.set(job->presentation);
    worker_->async([this, job, store = &store, alive = life_.token(), executor = executor_]() mutable {
        job->edited = *job->base;
        for (const BarReview& bar : job->applied->bars) {
            if (!bar.writes()) continue;
            job->barName = bar.name;
            job->named = namedItems(bar);
            for (ID<Shortcut> id : bar.apply(job->edited)) job->undone.emplace_back(id, itemName(bar, id));
        }
        job->shared = std::make_shared<const Library>(job->edited);
        // Handed on, not kept by the task: the old bar it holds is freed on
        // the worker, not on the main loop as the task goes.
        {
            std::lock_guard<std::mutex> held(readyLock_);
            ready_.push_back(std::move(job));
        }
        executor->post(alive, [this, store] { installReady(*store); });
    });
}

void ProposalInbox::installReady(LibraryStore& store) {
    std::vector<std::shared_ptr<Prepared>> jobs;
    {
        std::lock_guard<std::mutex> held(readyLock_);
        jobs.swap(ready_);
    }
    for (std::shared_ptr<Prepared>& job : jobs) installPrepared(std::move(job), store);
}

void ProposalInbox::settle(LibraryStore& store) {
    if (*preparing_ == 0 || !worker_) return;
    worker_->sync([] {});
    installReady(store);
}

void ProposalInbox::installPrepared(std::shared_ptr<Prepared> job, LibraryStore& store) {
    // From here the change goes to the store on this thread, or is dropped.
    job->expected.reset();
    if (*preparing_ == job->presentation) preparing_.set(0);
    // Replaced meanwhile: its call has heard so.
    if (!proposal_->has_value() || *presentation_ != job->presentation) return discard(std::move(job));
    auto writes = std::make_shared<Writes>();
    // The review goes with this change: it is not made again for it.
    installing_ = true;
    const bool installed = store.replaceShown(job->base, std::move(job->edited), std::move(job->shared),
                                              barWritten(writes, store, std::move(job->named), std::move(job->barName)));
    installing_ = false;
    if (!installed) {
        // The library changed while it was prepared: applied to it as it is.
        discard(std::move(job));
        decide(store, false);
        return;
    }
    std::vector<ID<Shortcut>> notWritten;
    for (const auto& [id, name] : job->undone) {
        notWritten.push_back(id);
        Log::app().error("apply: not written: " + name + ": the bar changed underneath it");
    }
    clear();
    // The inbox and the screen have let go of the review: taken, not copied.
    writes->decision = Decision::applied(std::move(*job->applied), std::move(job->names), std::move(notWritten));
    writes->callback = std::move(onDecision_);
    onDecision_ = nullptr;
    discard(std::move(job));
    writes->settle();
}

void ProposalInbox::applyNow(ProposalReview applied, std::vector<std::string> names, LibraryStore& store) {
    // Items the store could not write; the answer reads "refused" for them.
    std::vector<ID<Shortcut>> notWritten;
    auto notWrittenOnBar = [&](const BarReview& bar, const std::vector<ID<Shortcut>>& ids, const char* why) {
        std::vector<std::string> names;
        for (ID<Shortcut> id : ids) {
            notWritten.push_back(id);
            names.push_back(itemName(bar, id));
        }
        logNotWritten(names, bar.name, why);
    };

    auto writes = std::make_shared<Writes>();
    // Only this call's refusals are told to it.
    store.takeRefusedWrite();

    // Bars this call made, by name: two new bars of one name, or a new bar
    // and a move to a new bar of that name, end up in one bar.
    std::unordered_map<std::string, ID<Bar>> made;
    auto makeBar = [&](const std::string& name) -> std::optional<ID<Bar>> {
        if (auto found = made.find(name); found != made.end()) return found->second;
        std::optional<ID<Bar>> id = store.addBar(name);
        if (id) made.emplace(name, *id);
        return id;
    };

    for (const Session& account : applied.sessionsToWrite()) store.upsertSession(account);

    for (const BarReview& bar : applied.bars) {
        if (!bar.writes()) continue;
        std::optional<ID<Bar>> id = bar.isNew ? makeBar(bar.name) : bar.barID;
        if (!id) {
            notWrittenOnBar(bar, writingItems(bar), "the bar could not be made");
            continue;
        }
        std::vector<ID<Shortcut>> undone;
        // The shown bar's file is written off the main loop: the call is
        // answered once it is on disk, or taken back.
        store.mutate(*id, [&](Library& library) { undone = bar.apply(library); }, barWritten(writes, store, bar));
        if (!undone.empty()) notWrittenOnBar(bar, undone, "the bar changed underneath it");
    }

    for (BarRenameReview& rename : applied.barRenames) {
        if (rename.verdict.kind() != Verdict::Kind::changed) continue;
        if (!hasBar(store, rename.id)) {
            rename.verdict = Verdict::refused(Refusal::unknownBar);
            logNotWritten("the name of bar \u201C" + rename.from + "\u201D", Refusal::unknownBar);
            continue;
        }
        if (!store.renameBar(rename.id, rename.to)) {
            rename.verdict = Verdict::refused(Refusal::barIndexHeld);
            logNotWritten("the name of bar \u201C" + rename.from + "\u201D", Refusal::barIndexHeld);
        }
    }

    for (MoveReview& move : applied.moves) {
        if (move.verdict.kind() != Verdict::Kind::moved) continue;
        auto refuse = [&](Refusal why) {
            // A write the disk refused is said as that, not as another reason.
            if (std::optional<std::string> error = store.takeRefusedWrite()) {
                why = Refusal::notSaved;
                writes->failed(std::move(error));
            }
            move.verdict = Verdict::refused(why);
            logNotWritten("the move of \u201C" + move.name + "\u201D", why);
        };
        if (!move.fromBar) {
            refuse(Refusal::unknownBar);
            continue;
        }
        std::optional<Library> source = store.library(*move.fromBar);
        if (!source) {
            refuse(Refusal::unknownBar);
            continue;
        }
        // As the library holds it now, after the bars were written.
        std::optional<Shortcut> shortcut = source->find(move.id);
        if (!shortcut) {
            refuse(Refusal::unknownShortcut);
            continue;
        }
        std::optional<ID<Bar>> destination;
        switch (move.to.kind()) {
        case BarDestination::Kind::existing: destination = move.to.barID(); break;
        case BarDestination::Kind::newBar: destination = makeBar(move.to.name()); break;
        case BarDestination::Kind::active: destination = store.activeBarID(); break;
        }
        if (!destination) {
            refuse(Refusal::unknownBar);
            continue;
        }
        if (*destination == *move.fromBar) {
            move.verdict = Verdict::unchanged();
            continue;
        }
        // The destination is on disk before the source lets go, so a failure
        // in between leaves the shortcut on both bars, never on none.
        bool added = false;
        const bool written = store.mutate(*destination, [&](Library& library) {
            added = library.add(*shortcut).has_value();
        });
        if (!written) {
            refuse(Refusal::unknownBar);
            continue;
        }
        if (!added) {
            refuse(Refusal::duplicate);
            continue;
        }
        if (!store.mutate(*move.fromBar, [&](Library& library) { library.remove(move.id); })) {
            Log::app().error("apply: \u201C" + move.name + "\u201D is on both bars: its old bar was not written");
            writes->failed(store.takeRefusedWrite());
        }
    }

    for (ID<Session> account : applied.sessionsToRemove()) removeSession(account);
    // A bar that kept a removed account because it would not be written.
    writes->failed(store.takeRefusedWrite());

    for (BarRemovalReview& removal : applied.barRemovals) {
        if (removal.verdict.kind() != Verdict::Kind::removed) continue;
        store.removeBar(removal.id);
        if (hasBar(store, removal.id)) {
            std::optional<std::string> error = store.takeRefusedWrite();
            const Refusal why = error                     ? Refusal::notSaved
                                : store.isIndexHeld()       ? Refusal::barIndexHeld
                                : store.bars().size() < 2 ? Refusal::lastBar
                                                          : Refusal::unknownBar;
            writes->failed(std::move(error));
            removal.verdict = Verdict::refused(why);
            logNotWritten("the removal of bar \u201C" + removal.name + "\u201D", why);
        }
    }

    // New and renamed bars and accounts are kept when their files fail:
    // the call hears that they are not saved. Written on the files' own
    // workers: a slow disk holds the answer, never the loop.
    ++writes->waiting;
    store.flushIndexes([writes](std::optional<std::string> error) {
        writes->failed(std::move(error));
        writes->settle();
    });

    clear();
    writes->decision = Decision::applied(std::move(applied), std::move(names), std::move(notWritten));
    writes->callback = std::move(onDecision_);
    onDecision_ = nullptr;
    writes->settle();
}

} // namespace vellquin
