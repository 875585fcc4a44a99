#pragma once
// The eighteen write tools: an assistant asks for a change to the library.
// None of them changes anything; each turns its arguments into a reviewed
// Proposal that the person applies, or not, in the app.

#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"
#include "Tools/ToolContext.hpp"
#include "Tools/ToolDescription.hpp"
#include "Tools/ToolProtocol.hpp"

#include <string>
#include <vector>

namespace vellquin::WriteTools {

// The table: add_shortcuts, add_group, rename_shortcut, set_open_mode,
// set_icon, move_shortcut, show_in_menu_bar, set_account,
// set_link_options, move_to_bar, add_bar, rename_bar, add_session,
// rename_session, remove_session, remove_shortcuts, remove_bar, propose.
// Made once, on first use.
const std::vector<ToolDescription>& descriptions();
// Their names, in table order.
const std::vector<std::string>& names();

// A write call up to its review: the proposal, with the caller's source in
// place of any the builder or the document gave, and what applying it
// would do.
struct Reviewed {
    Proposal proposal;
    ProposalReview review;
};

// Reads the arguments into the record of the tool with this exact name
// (propose reads a whole document), builds and reviews the proposal over
// the context's snapshot and reach. A bookmark the document carries is
// never taken as one of ours: its path goes through reach like any other.
// Throws ToolError: unknownTool (the name as sent), badArguments, and the
// builders' own refusals unchanged.
Reviewed review(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context,
                const std::string& source);

} // namespace vellquin::WriteTools
