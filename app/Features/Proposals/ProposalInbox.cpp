#include "Features/Proposals/ProposalInbox.hpp"

#include "Storage/LibraryStore.hpp"

#include <unordered_map>

namespace vellquin {

namespace {

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

} // namespace

ProposalInbox::Presentation ProposalInbox::present(Proposal proposal, std::optional<std::string> fileName,
                                                   LibraryStore& store, OnDecision onDecision) {
    if (proposal_->has_value()) finish(Decision::replaced());
    proposal_.set(std::move(proposal));
    fileName_.set(std::move(fileName));
    onDecision_ = std::move(onDecision);
    leftOut_.set({});
    refresh(store);
    presentation_.set(++lastPresentation_);
    return lastPresentation_;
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
    return LibrarySnapshot::sharing(store.bars(), store.activeBarID(), std::move(libraries), store.sessions(),
                                    std::move(counts));
}

void ProposalInbox::refresh(LibraryStore& store) {
    if (!proposal_->has_value()) {
        review_.set(std::nullopt);
        applying_.set(std::nullopt);
        return;
    }
    const LibrarySnapshot picture = snapshot(store);
    const Proposal& pending = **proposal_;
    ProposalReview whole = pending.review(picture, reachPath, verify);
    if (leftOut_->empty()) {
        review_.set(whole);
        applying_.set(std::move(whole));
    } else {
        review_.set(std::move(whole));
        applying_.set(pending.leavingOut(*leftOut_).review(picture, reachPath, verify));
    }
}

void ProposalInbox::setLeftOut(const ProposalEntry& entry, bool leave, LibraryStore& store) {
    leftOut_.update([&](std::unordered_set<ProposalEntry>& set) {
        if (leave) {
            set.insert(entry);
        } else {
            set.erase(entry);
        }
    });
    // The whole review does not depend on what is left out, and a change of
    // the library has already reviewed it again: only the applying one is due.
    if (!proposal_->has_value() || !review_->has_value()) {
        refresh(store);
        return;
    }
    if (leftOut_->empty()) {
        applying_.set(*review_);
    } else {
        applying_.set((*proposal_)->leavingOut(*leftOut_).review(snapshot(store), reachPath, verify));
    }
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
    if (!proposal_->has_value() || shown != *presentation_) return false;
    clear();
    finish(Decision::declined());
    return true;
}

std::string ProposalInbox::title() const {
    if (proposal_->has_value() && (*proposal_)->title && !(*proposal_)->title->empty()) return *(*proposal_)->title;
    if (fileName_->has_value()) return **fileName_;
    return "Proposed changes";
}

std::vector<std::string> ProposalInbox::leftOutNames() const {
    std::vector<std::string> names;
    if (!review_->has_value() || leftOut_->empty()) return names;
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
    proposal_.set(std::nullopt);
    review_.set(std::nullopt);
    applying_.set(std::nullopt);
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
