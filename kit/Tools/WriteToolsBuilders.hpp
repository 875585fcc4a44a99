#pragma once
// The write tools' builders: each turns its tool's arguments into a
// Proposal and changes nothing. A builder checks only what it needs to
// write the document (the bar and the shortcut exist, ids are ids, the
// change fits the target); everything else is the review's to judge.
// Failures are ToolErrors the assistant reads.

#include "Library/Session.hpp"
#include "Proposal/Proposal.hpp"
#include "Tools/ToolContext.hpp"
#include "Tools/WriteToolsArguments.hpp"

#include <optional>
#include <string>

namespace vellquin::WriteTools {

// The account a text names: by id when it is a UUID (no name tried), else
// the first whose name equals it ignoring case. The text is not trimmed.
std::optional<Session> session(const std::string& text, const ToolContext& context);

// add_shortcuts: the shortcuts as sent on the resolved bar. Throws
// unknownBar, then badArguments("shortcuts is empty.").
Proposal addShortcuts(const AddShortcutsArguments& arguments, const ToolContext& context);
// add_group: one new group with a fresh id on the resolved bar.
Proposal addGroup(const AddGroupArguments& arguments, const ToolContext& context);
// rename_shortcut: any kind of shortcut takes the new name as sent.
Proposal rename(const RenameArguments& arguments, const ToolContext& context);
// set_open_mode: a link only; popover and window only for web addresses.
Proposal setOpenMode(const OpenModeArguments& arguments, const ToolContext& context);

} // namespace vellquin::WriteTools
