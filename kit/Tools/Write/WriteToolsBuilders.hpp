#pragma once
// The write tools' builders: each turns its tool's arguments into a
// Proposal and changes nothing. A builder checks only what it needs to
// write the document (the bar and the shortcut exist, ids are ids, the
// change fits the target); everything else is the review's to judge.
// Failures are ToolErrors the assistant reads.

#include "Library/IconTint.hpp"
#include "Library/Session.hpp"
#include "Proposal/Proposal.hpp"
#include "Tools/Common/ToolContext.hpp"
#include "Tools/Write/WriteToolsArguments.hpp"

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

// set_icon: the icon as given (none when absent) and the colour read by
// iconTint(). The colour is read only once the shortcut is found.
Proposal setIcon(const IconArguments& arguments, const ToolContext& context);
// move_shortcut: a new placement on the bar the shortcut is on.
Proposal move(const MoveArguments& arguments, const ToolContext& context);
// remove_shortcuts: one bar entry per bar met, removals only.
Proposal removeShortcuts(const RemoveArguments& arguments, const ToolContext& context);
// remove_bar: the resolved bar in removeBars; the review keeps the last one.
Proposal removeBar(const RemoveBarArguments& arguments, const ToolContext& context);
// show_in_menu_bar: top-level shortcuts only.
Proposal showInMenuBar(const ShowArguments& arguments, const ToolContext& context);

// set_link_options: a link only; each option as given, cleared or kept,
// the zoom then held within 0.5 to 3.
Proposal setLinkOptions(const LinkOptionsArguments& arguments, const ToolContext& context);
// move_to_bar: to a bar "to" resolves to, else a new bar of that trimmed
// name, unless "to" is an id (unknownBar).
Proposal moveToBar(const MoveToBarArguments& arguments, const ToolContext& context);
// add_bar: a new empty bar of the trimmed name; blank is refused.
Proposal addBar(const NameArguments& arguments);
// rename_bar: the new name as written; the review trims and judges it.
Proposal renameBar(const RenameBarArguments& arguments, const ToolContext& context);
// add_session: a new account with a fresh id and the trimmed name.
Proposal addSession(const NameArguments& arguments);

// set_account: a link only. The session text, trimmed, names an account by
// id or name; blank is the shared default; an id no account has is refused
// (unknownSession); any other name becomes a new account in the proposal.
Proposal setAccount(const AccountArguments& arguments, const ToolContext& context);
// rename_session and remove_session: the account the text names, untrimmed.
Proposal renameSession(const RenameSessionArguments& arguments, const ToolContext& context);
Proposal removeSession(const SessionArguments& arguments, const ToolContext& context);

// A colour text as set_icon reads it, trimmed of spaces and tabs: blank
// keeps the tint (nullopt), "monochrome" and "none" (any case) give
// monochrome and no tint, "#" and six hex digits (full-width ones too) a
// colour stored as ASCII upper case. Anything else throws badArguments.
std::optional<std::optional<IconTint>> iconTint(const std::string& colour);

} // namespace vellquin::WriteTools
