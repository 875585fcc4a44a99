#pragma once
// The eighteen write tools: an assistant asks for a change to the library.
// None of them changes anything; each turns its arguments into a reviewed
// Proposal that the person applies, or not, in the app.

#include "Tools/ToolDescription.hpp"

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

} // namespace vellquin::WriteTools
