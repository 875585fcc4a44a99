// The person's mends of a pending proposal: an edited shortcut saved back,
// and access given to a file or folder out of reach.
#include "Proposal/Proposal.hpp"

namespace vellquin {

namespace {

bool replaceIn(std::vector<ProposedShortcut>& list, const Shortcut& edited) {
    for (ProposedShortcut& entry : list) {
        // The id first: an edited group replaces the proposed one whole.
        if (entry.id == edited.id) {
            const bool change = entry.isChange;
            entry = ProposedShortcut(edited, entry.placement);
            entry.isChange = change;
            return true;
        }
        if (auto* members = entry.target.groupMembers(); members && replaceIn(*members, edited)) return true;
    }
    return false;
}

bool reachIn(std::vector<ProposedShortcut>& list, ID<Shortcut> id, const Bookmark& bookmark) {
    for (ProposedShortcut& entry : list) {
        if (auto* members = entry.target.groupMembers()) {
            if (reachIn(*members, id, bookmark)) return true;
            continue;
        }
        auto kind = entry.target.kind();
        if (entry.id != id || (kind != Target::Kind::file && kind != Target::Kind::folder)) continue;
        // The chosen item's path replaces the one the document named.
        entry.target = kind == Target::Kind::folder
                           ? ProposedTarget::folder(bookmark.displayPath, entry.target.openWith(), bookmark)
                           : ProposedTarget::file(bookmark.displayPath, entry.target.openWith(), bookmark);
        return true;
    }
    return false;
}

} // namespace

bool Proposal::replace(const Shortcut& edited) {
    for (ProposedBar& bar : bars) {
        if (replaceIn(bar.shortcuts, edited)) return true;
    }
    return false;
}

bool Proposal::reach(ID<Shortcut> id, const Bookmark& bookmark) {
    for (ProposedBar& bar : bars) {
        if (reachIn(bar.shortcuts, id, bookmark)) return true;
    }
    return false;
}

} // namespace vellquin
