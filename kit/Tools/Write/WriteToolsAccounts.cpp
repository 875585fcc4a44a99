// The builders of the account write tools.
#include "Library/ShortcutChange.hpp"
#include "Support/UUID.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Write/WriteToolsBuilders.hpp"
#include "Tools/Write/WriteToolsShared.hpp"

#include <utility>

namespace vellquin::WriteTools {

namespace {

// Turns the optional lookup into a value or an unknownSession error, so renameSession and
// removeSession stop before building any proposal when the text matches no account.
Session existingSession(const std::string& text, const ToolContext& context) {
    std::optional<Session> found = session(text, context);
    if (!found) throw ToolError::unknownSession(text);
    return std::move(*found);
}

} // namespace

Proposal setAccount(const AccountArguments& arguments, const ToolContext& context) {
    const ReadTools::Located found = ReadTools::locate(arguments.id, arguments.bar, context);
    // The pointer leads into found, which therefore has to stay alive until the target is copied
    // into changed below.
    const URLTarget* link = found.shortcut.target.urlTarget();
    if (link == nullptr)
        throw ToolError::badArguments(inQuotes(found.shortcut.name) + " is not a link; only a link has an account.");
    Proposal proposal;
    std::optional<ID<Session>> account;
    if (arguments.session) {
        const std::string text = Unicode::trimWhitespace(*arguments.session);
        // Missing, empty and whitespace-only text all leave account unset, which stands for the
        // default account.
        if (!text.empty()) {
            if (std::optional<Session> known = session(text, context)) {
                account = known->id;
            } else if (UUID::parse(text)) {
                // Text shaped like a UUID that matches nothing is taken for a stale or mistyped
                // id; without this branch it would become the name of a new account.
                throw ToolError::unknownSession(text);
            } else {
                // Named here for the first time: the review gives it a colour.
                const Session& made = proposal.sessions.emplace_back(ID<Session>::make(), text);
                // The id is copied out at once, because the reference into the vector would dangle
                // if a later insertion reallocated it.
                account = made.id;
            }
        }
    }
    const bool isPrivate = arguments.private_.value_or(false);
    URLTarget changed = *link;
    changed.apply(ShortcutChange::account(account, isPrivate));
    ProposedShortcut proposed(found.shortcut);
    proposed.target = ProposedTarget::url(std::move(changed));
    markChange(proposed);
    // The private wording wins even when an account was given. Dereferencing session is sound in
    // the second case, since account is set only after session was found present.
    const std::string how = isPrivate ? "privately"
                            : account ? "with " + inQuotes(*arguments.session)
                                      : "with the default account";
    proposal.title = "Open " + inQuotes(found.shortcut.name) + " " + how;
    proposal.bars.push_back(ProposedBar(BarDestination::existing(found.bar.id), {std::move(proposed)}));
    return proposal;
}

Proposal renameSession(const RenameSessionArguments& arguments, const ToolContext& context) {
    const Session account = existingSession(arguments.session, context);
    Proposal proposal;
    proposal.title = "Rename the account " + inQuotes(account.name) + " to " + inQuotes(arguments.name);
    // Reusing the id and colour makes this entry stand for the same account under a new name.
    proposal.sessions.emplace_back(account.id, arguments.name, account.colour);
    return proposal;
}

Proposal removeSession(const SessionArguments& arguments, const ToolContext& context) {
    const Session account = existingSession(arguments.session, context);
    Proposal proposal;
    proposal.title = "Remove the account " + inQuotes(account.name);
    proposal.removeSessions.push_back(account.id);
    return proposal;
}

} // namespace vellquin::WriteTools
