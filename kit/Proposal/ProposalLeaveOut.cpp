// A copy of a proposal without the entries the person unchecked.
#include "Proposal/Proposal.hpp"

#include <algorithm>

namespace vellquin {

namespace {

using Entries = std::unordered_set<ProposalEntry>;

std::vector<ProposedShortcut> prune(const std::vector<ProposedShortcut>& list, const Entries& entries) {
    std::vector<ProposedShortcut> out;
    for (const ProposedShortcut& entry : list) {
        // A left-out group takes everything inside it along.
        if (entries.contains(ProposalEntry::shortcut(entry.id))) continue;
        out.push_back(entry);
        if (auto* members = out.back().target.groupMembers()) *members = prune(*members, entries);
    }
    return out;
}

template <class T, class Keep>
std::vector<T> kept(const std::vector<T>& list, Keep keep) {
    std::vector<T> out;
    std::copy_if(list.begin(), list.end(), std::back_inserter(out), keep);
    return out;
}

} // namespace

Proposal Proposal::leavingOut(const Entries& entries) const {
    if (entries.empty()) return *this;
    auto absent = [&](ProposalEntry entry) { return !entries.contains(entry); };

    Proposal copy;
    copy.formatVersion = formatVersion;
    copy.source = source;
    copy.title = title;
    for (const ProposedBar& bar : bars) {
        ProposedBar pruned(bar.destination, prune(bar.shortcuts, entries),
                           kept(bar.removals, [&](ID<Shortcut> id) { return absent(ProposalEntry::shortcut(id)); }));
        pruned.removalNames = bar.removalNames;
        // A new bar that had shortcuts and now has nothing is not made; an
        // empty new bar proposed as such stays.
        bool emptied = !bar.shortcuts.empty() && pruned.shortcuts.empty() && pruned.removals.empty();
        if (bar.destination.isNew() && emptied) continue;
        copy.bars.push_back(std::move(pruned));
    }
    copy.moves = kept(moves, [&](const ShortcutMove& m) { return absent(ProposalEntry::move(m.id)); });
    copy.renameBars = kept(renameBars, [&](const BarRename& r) { return absent(ProposalEntry::barRename(r.id)); });
    copy.removeBars = kept(removeBars, [&](ID<Bar> id) { return absent(ProposalEntry::barRemoval(id)); });
    copy.sessions = kept(sessions, [&](const Session& s) { return absent(ProposalEntry::session(s.id)); });
    copy.removeSessions = kept(removeSessions, [&](ID<Session> id) { return absent(ProposalEntry::session(id)); });
    return copy;
}

} // namespace vellquin
