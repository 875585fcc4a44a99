#pragma once
// Steps the write tools' builders share.

#include "Library/Bar.hpp"
#include "Proposal/Proposal.hpp"

#include <string>
#include <utility>

namespace vellquin::WriteTools {

// A name between typographic quotation marks, as titles and refusals show it.
inline std::string inQuotes(const std::string& text) {
    return "\u201C" + text + "\u201D";
}

// Marks an entry made from the library, and its group's members, as changes.
inline void markChange(ProposedShortcut& shortcut) {
    shortcut.isChange = true;
    if (auto* members = shortcut.target.groupMembers())
        for (ProposedShortcut& member : *members) markChange(member);
}

// The proposal of one changed shortcut on the bar that holds it.
inline Proposal one(ProposedShortcut shortcut, const Bar& bar, std::string title) {
    markChange(shortcut);
    Proposal proposal;
    proposal.title = std::move(title);
    proposal.bars.push_back(ProposedBar(BarDestination::existing(bar.id), {std::move(shortcut)}));
    return proposal;
}

} // namespace vellquin::WriteTools
