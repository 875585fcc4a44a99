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

// The proposal of one changed shortcut on the bar that holds it.
inline Proposal one(ProposedShortcut shortcut, const Bar& bar, std::string title) {
    Proposal proposal;
    proposal.title = std::move(title);
    proposal.bars.push_back(ProposedBar(BarDestination::existing(bar.id), {std::move(shortcut)}));
    return proposal;
}

} // namespace vellquin::WriteTools
