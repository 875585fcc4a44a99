#include "Features/Opening/DropInbox.hpp"

namespace vellquin {

void DropInbox::invite() {
    if (isAsking()) return;
    pending_.clear();
    state_.set(State::inviting());
}

void DropInbox::ask(const std::vector<TargetFactory::Draft>& drafts, std::optional<ID<Bar>> bar) {
    std::vector<Shortcut> made;
    for (const TargetFactory::Draft& draft : drafts) {
        made.emplace_back(ID<Shortcut>::make(), draft.suggestedName, draft.target, std::nullopt, std::nullopt,
                          std::nullopt, false);
    }
    if (isAsking()) {
        pending_.insert(pending_.end(), made.begin(), made.end());
    } else {
        pending_ = std::move(made);
        barID_.set(std::move(bar));
        showsInMenuBar_.set(false);
    }
    state_.set(State::asking(pending_));
}

void DropInbox::remove(ID<Shortcut> id) {
    std::erase_if(pending_, [&](const Shortcut& shortcut) { return shortcut.id == id; });
    state_.set(pending_.empty() ? State::inviting() : State::asking(pending_));
}

void DropInbox::cancel() {
    pending_.clear();
    state_.set(State::inviting());
}

int DropInbox::add(LibraryStore& store) {
    if (pending_.empty()) return 0;
    // The showing bar held after a damaged file keeps nothing: the question
    // stays, so another bar can still be picked.
    if (store.isHeldAfterCorruption() && (!barID() || barID() == store.activeBarID())) return 0;
    std::vector<Shortcut> adding = pending_;
    for (Shortcut& shortcut : adding) shortcut.isInMenuBar = showsInMenuBar();
    store.mutate([&](Library& library) {
        for (const Shortcut& shortcut : adding) library.add(shortcut);
    });
    // Everything lands on the showing bar first; a move that fails leaves
    // its shortcut there.
    if (barID() && barID() != store.activeBarID()) {
        for (const Shortcut& shortcut : adding) store.move(shortcut.id, *barID());
    }
    const int count = static_cast<int>(adding.size());
    pending_.clear();
    state_.set(State::added(count));
    return count;
}

} // namespace vellquin
