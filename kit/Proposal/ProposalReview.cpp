#include "Proposal/ProposalReview.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

bool BarReview::writes() const {
    if (refusal) return false;
    for (const ItemReview& item : items) {
        // Members are written only as part of their group.
        if (item.depth == 0 && item.verdict.writes()) return true;
    }
    return isNew && items.empty();
}

bool ProposalReview::hasWork() const {
    for (const SessionReview& review : sessions) {
        if (review.verdict.writes()) return true;
    }
    for (const BarReview& review : bars) {
        if (review.writes()) return true;
    }
    for (const BarRemovalReview& review : barRemovals) {
        if (review.verdict.writes()) return true;
    }
    for (const BarRenameReview& review : barRenames) {
        if (review.verdict.writes()) return true;
    }
    for (const MoveReview& review : moves) {
        if (review.verdict.writes()) return true;
    }
    return false;
}

std::vector<ItemReview> ProposalReview::items() const {
    std::vector<ItemReview> out;
    for (const BarReview& bar : bars) out.insert(out.end(), bar.items.begin(), bar.items.end());
    return out;
}

std::size_t ProposalReview::count(Verdict::Kind kind) const {
    std::size_t n = 0;
    for (const BarReview& bar : bars) {
        for (const ItemReview& item : bar.items) n += item.verdict.kind() == kind ? 1 : 0;
    }
    return n;
}

std::vector<Session> ProposalReview::sessionsToWrite() const {
    std::vector<Session> out;
    for (const SessionReview& review : sessions) {
        auto kind = review.verdict.kind();
        if (kind == SessionReview::Verdict::Kind::added || kind == SessionReview::Verdict::Kind::renamed) {
            out.push_back(review.session);
        }
    }
    return out;
}

std::vector<ID<Session>> ProposalReview::sessionsToRemove() const {
    std::vector<ID<Session>> out;
    for (const SessionReview& review : sessions) {
        if (review.verdict.isRemoval()) out.push_back(review.session.id);
    }
    return out;
}

} // namespace vellquin

using vellquin::hashField;

std::size_t std::hash<vellquin::SessionReview>::operator()(const vellquin::SessionReview& r) const noexcept {
    std::size_t seed = 0;
    hashField(seed, r.id);
    hashField(seed, r.session);
    hashField(seed, static_cast<int>(r.verdict.kind()));
    hashField(seed, r.verdict.from());
    hashField(seed, r.verdict.shortcutCount());
    hashField(seed, r.verdict.refusal());
    return seed;
}

std::size_t std::hash<vellquin::ItemReview>::operator()(const vellquin::ItemReview& r) const noexcept {
    std::size_t seed = 0;
    hashField(seed, r.id);
    hashField(seed, r.name);
    hashField(seed, r.kind);
    hashField(seed, r.depth);
    hashField(seed, r.verdict);
    hashField(seed, r.shortcut);
    hashField(seed, r.placement);
    for (const auto& change : r.changes) hashField(seed, change);
    hashField(seed, r.note);
    return seed;
}

std::size_t std::hash<vellquin::BarReview>::operator()(const vellquin::BarReview& r) const noexcept {
    std::size_t seed = 0;
    hashField(seed, r.destination);
    hashField(seed, r.name);
    hashField(seed, r.barID);
    hashField(seed, r.isNew);
    hashField(seed, r.refusal);
    for (const auto& item : r.items) hashField(seed, item);
    return seed;
}

std::size_t std::hash<vellquin::BarRemovalReview>::operator()(const vellquin::BarRemovalReview& r) const noexcept {
    std::size_t seed = 0;
    hashField(seed, r.id);
    hashField(seed, r.name);
    hashField(seed, r.shortcutCount);
    hashField(seed, r.verdict);
    return seed;
}

std::size_t std::hash<vellquin::BarRenameReview>::operator()(const vellquin::BarRenameReview& r) const noexcept {
    std::size_t seed = 0;
    hashField(seed, r.id);
    hashField(seed, r.from);
    hashField(seed, r.to);
    hashField(seed, r.verdict);
    return seed;
}

std::size_t std::hash<vellquin::MoveReview>::operator()(const vellquin::MoveReview& r) const noexcept {
    std::size_t seed = 0;
    hashField(seed, r.id);
    hashField(seed, r.name);
    hashField(seed, r.kind);
    hashField(seed, r.fromBar);
    hashField(seed, r.fromName);
    hashField(seed, r.to);
    hashField(seed, r.toName);
    hashField(seed, r.verdict);
    return seed;
}

std::size_t std::hash<vellquin::ProposalReview>::operator()(const vellquin::ProposalReview& r) const noexcept {
    std::size_t seed = 0;
    for (const auto& v : r.sessions) hashField(seed, v);
    for (const auto& v : r.bars) hashField(seed, v);
    for (const auto& v : r.barRemovals) hashField(seed, v);
    for (const auto& v : r.barRenames) hashField(seed, v);
    for (const auto& v : r.moves) hashField(seed, v);
    return seed;
}
