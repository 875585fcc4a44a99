// The builders of adding and renaming, and the steps every builder shares.
#include "Tools/Write/WriteToolsBuilders.hpp"

#include "Library/OpenMode.hpp"
#include "Support/UUID.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Write/WriteToolsShared.hpp"

#include <utility>

namespace vellquin::WriteTools {

// Returns a copy of the account, so the result does not depend on the snapshot staying alive. The
// form of the text alone picks the search: an account whose name is itself written like a UUID can
// only be found here by its id.
std::optional<Session> session(const std::string& text, const ToolContext& context) {
    const std::vector<Session>& sessions = context.snapshot.sessions;
    if (const std::optional<UUID> uuid = UUID::parse(text)) {
        for (const Session& account : sessions)
            if (account.id == ID<Session>(*uuid)) return account;
        return std::nullopt;
    }
    // Names are not unique under this comparison. With accounts "Work" and "work" the one earlier
    // in the snapshot wins for either spelling, and the later one is reached only by its id.
    for (const Session& account : sessions)
        if (Unicode::equalIgnoringCase(account.name, text)) return account;
    return std::nullopt;
}

Proposal addShortcuts(const AddShortcutsArguments& arguments, const ToolContext& context) {
    const ReadTools::ResolvedBar resolved = ReadTools::resolve(arguments.bar, context);
    if (arguments.shortcuts.empty()) throw ToolError::badArguments("shortcuts is empty.");
    Proposal proposal;
    // A title that was sent wins, whatever it says. Otherwise one shortcut named Mail gives Add
    // “Mail” and three give "Add 3 shortcuts"; the refusal of an empty list above means the count
    // is at least 1 here.
    if (arguments.title)
        proposal.title = *arguments.title;
    else if (arguments.shortcuts.size() == 1)
        proposal.title = "Add " + inQuotes(arguments.shortcuts.front().name);
    else
        proposal.title = "Add " + std::to_string(arguments.shortcuts.size()) + " shortcuts";
    proposal.sessions = arguments.sessions.value_or(std::vector<Session>{});
    // The entry is put together here and not through one(), because one() would mark the shortcuts
    // as changes to existing ones, and these are additions.
    proposal.bars.push_back(ProposedBar(BarDestination::existing(resolved.bar.id), arguments.shortcuts));
    return proposal;
}

Proposal addGroup(const AddGroupArguments& arguments, const ToolContext& context) {
    const ReadTools::ResolvedBar resolved = ReadTools::resolve(arguments.bar, context);
    // Members left out make an empty group, and isInMenuBar left out counts as true. The id is
    // made here, so two calls with the same arguments give two different groups.
    ProposedShortcut group(ID<Shortcut>::make(), arguments.name,
                           ProposedTarget::group(arguments.members.value_or(std::vector<ProposedShortcut>{})),
                           arguments.icon, std::nullopt, std::nullopt, arguments.isInMenuBar.value_or(true));
    Proposal proposal;
    proposal.title = "Add the group " + inQuotes(arguments.name);
    proposal.bars.push_back(ProposedBar(BarDestination::existing(resolved.bar.id), {std::move(group)}));
    return proposal;
}

Proposal rename(const RenameArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    // Starting from the found shortcut carries over everything but the name. The title reads the
    // old name from found, which this copy leaves untouched.
    ProposedShortcut renamed(found.shortcut);
    renamed.name = arguments.name;
    return one(std::move(renamed), found.bar,
               "Rename " + inQuotes(found.shortcut.name) + " to " + inQuotes(arguments.name));
}

Proposal setOpenMode(const OpenModeArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    const URLTarget* link = found.shortcut.target.urlTarget();
    if (link == nullptr)
        throw ToolError::badArguments(inQuotes(found.shortcut.name) + " is not a link; only a link has an open mode.");
    // Two cases pass for a link of any scheme: system, and no mode at all, which follows the
    // default. Every other mode needs supportsPopover().
    if (arguments.openMode && *arguments.openMode != OpenMode::system && !link->supportsPopover())
        throw ToolError::badArguments(link->url.text() +
                                      " is not a web address, so it can only open in its app (system).");
    // The target is replaced as a whole below, so the new one starts as a copy of the old link.
    // Building it from the address alone would lose the link's other options.
    URLTarget changed = *link;
    changed.openMode = arguments.openMode;
    ProposedShortcut proposed(found.shortcut);
    proposed.target = ProposedTarget::url(std::move(changed));
    // Without a mode the title for a link named Docs reads Open “Docs” as the default says.
    const std::string how = arguments.openMode ? Unicode::lowercased(title(*arguments.openMode)) : "as the default says";
    return one(std::move(proposed), found.bar, "Open " + inQuotes(found.shortcut.name) + " " + how);
}

} // namespace vellquin::WriteTools
