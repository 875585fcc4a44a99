// The builders of link options, bars and new accounts.
#include "Support/UUID.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Write/WriteToolsBuilders.hpp"
#include "Tools/Write/WriteToolsShared.hpp"

#include <algorithm>
#include <utility>

namespace vellquin::WriteTools {

namespace {

// A value sets, cleared removes, absent keeps.
template <class T>
void apply(const Setting<T>& setting, std::optional<T>& field) {
    // The absent case is listed though it does nothing, so that the three states are all handled
    // by name and "keep" is not confused with "clear".
    switch (setting.state()) {
    case Setting<T>::State::value:
        field = setting.value();
        break;
    case Setting<T>::State::cleared:
        field.reset();
        break;
    case Setting<T>::State::absent:
        break;
    }
}

} // namespace

Proposal setLinkOptions(const LinkOptionsArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    const URLTarget* link = found.shortcut.target.urlTarget();
    if (link == nullptr)
        throw ToolError::badArguments(inQuotes(found.shortcut.name) + " is not a link; these options are a link's.");
    // All edits go to a copy of the link, so options the call does not mention reach the new
    // target with their old values.
    URLTarget changed = *link;
    // These three have no cleared state: they are given or kept. The test asks whether a value was
    // sent, not whether it is true, so an explicit false is written.
    if (arguments.staysOnTop) changed.staysOnTop = *arguments.staysOnTop;
    if (arguments.keepsPlaying) changed.keepsPlaying = *arguments.keepsPlaying;
    if (arguments.reloadsOnOpen) changed.reloadsOnOpen = *arguments.reloadsOnOpen;
    apply(arguments.blocksAds, changed.blocksAds);
    apply(arguments.pageZoom, changed.pageZoom);
    // Runs after apply and looks at the resulting value: 5 becomes 3, 0.2 becomes 0.5, and a
    // cleared zoom stays empty. A stored zoom outside the range is also pulled in by a call that
    // only changes another option.
    if (changed.pageZoom) changed.pageZoom = std::min(std::max(*changed.pageZoom, 0.5), 3.0);
    apply(arguments.windowSize, changed.windowSize);
    apply(arguments.popoverSize, changed.popoverSize);
    apply(arguments.userAgent, changed.userAgent);
    apply(arguments.appearance, changed.pageAppearance);
    apply(arguments.newWindowLinks, changed.newWindowLinks);
    ProposedShortcut proposed(found.shortcut);
    proposed.target = ProposedTarget::url(std::move(changed));
    return one(std::move(proposed), found.bar, "Change how " + inQuotes(found.shortcut.name) + " opens");
}

Proposal moveToBar(const MoveToBarArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    // Optional because it is filled either in the try or in the handler. Every path that gets past
    // them has set it, which the dereference further down relies on.
    std::optional<BarDestination> destination;
    try {
        destination = BarDestination::existing(ReadTools::resolve(arguments.to, context).bar.id);
    } catch (const ToolError& error) {
        // A bar that is there but does not read is no name for a new one.
        if (error.kind() != ToolError::Kind::unknownBar) throw;
        // An id that matches no bar is refused, since otherwise the new bar would carry the id as
        // its name.
        if (UUID::parse(arguments.to)) throw ToolError::unknownBar(arguments.to);
        // Reached only for a text that is neither a known bar nor an id. The trimming applies to
        // the new name alone; resolve() got the text as sent.
        destination = BarDestination::newBar(Unicode::trimWhitespace(arguments.to));
    }
    Proposal proposal;
    proposal.title = "Move " + inQuotes(found.shortcut.name) + " to " + inQuotes(arguments.to);
    // A move names the shortcut and the bar it leaves by id and carries no copy of its settings,
    // so it does not go through one() as the changes on a single bar do.
    proposal.moves.emplace_back(found.shortcut.id, found.bar.id, std::move(*destination));
    proposal.moves.back().name = found.shortcut.name;
    return proposal;
}

Proposal addBar(const NameArguments& arguments) {
    const std::string name = Unicode::trimWhitespace(arguments.name);
    // Tested after trimming, so a name of nothing but spaces is refused too.
    if (name.empty()) throw ToolError::badArguments("A bar needs a name.");
    Proposal proposal;
    proposal.title = "Add the bar " + inQuotes(name);
    // There is no context to look in, so a bar that already has this name goes unnoticed here.
    proposal.bars.push_back(ProposedBar(BarDestination::newBar(name), {}));
    return proposal;
}

Proposal renameBar(const RenameBarArguments& arguments, const ToolContext& context) {
    const ReadTools::ResolvedBar resolved = ReadTools::resolve(arguments.bar, context);
    Proposal proposal;
    // The old name comes from the resolved bar, so the title shows it even when the argument was
    // an id.
    proposal.title = "Rename the bar " + inQuotes(resolved.bar.name) + " to " + inQuotes(arguments.name);
    proposal.renameBars.push_back(BarRename{resolved.bar.id, arguments.name});
    return proposal;
}

Proposal addSession(const NameArguments& arguments) {
    const std::string name = Unicode::trimWhitespace(arguments.name);
    if (name.empty()) throw ToolError::badArguments("An account needs a name.");
    Proposal proposal;
    proposal.title = "Add the account " + inQuotes(name);
    // The proposal's only content is this account; no link is pointed at it here.
    proposal.sessions.emplace_back(ID<Session>::make(), name);
    return proposal;
}

} // namespace vellquin::WriteTools
