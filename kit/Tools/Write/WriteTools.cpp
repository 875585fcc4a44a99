// A write call's dispatch: arguments into the tool's record, the builder,
// the caller's source, the review and the first answer.
#include "Tools/Write/WriteTools.hpp"

#include "Tools/Common/ToolArguments.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Write/WriteToolsBuilders.hpp"

#include <functional>
#include <unordered_map>

namespace vellquin::WriteTools {

namespace {

using Builder = std::function<Proposal(const ToolProtocol::Arguments&, const ToolContext&)>;

// Wraps a typed builder in the one signature the table stores. Record is deduced from the
// builder's first parameter, so that parameter alone decides how the arguments are decoded.
template <class Record>
Builder with(Proposal (*build)(const Record&, const ToolContext&)) {
    return [build](const ToolProtocol::Arguments& arguments, const ToolContext& context) {
        return build(ToolArguments::decode<Record>(arguments), context);
    };
}

// The same for builders that need nothing from the context; the wrapper accepts it and drops it.
template <class Record>
Builder withoutContext(Proposal (*build)(const Record&)) {
    return [build](const ToolProtocol::Arguments& arguments, const ToolContext&) {
        return build(ToolArguments::decode<Record>(arguments));
    };
}

// Every shortcut the list proposes, group members counted.
std::size_t proposedCount(const std::vector<ProposedShortcut>& shortcuts) {
    // A group counts as one and its members are added to that, at any depth: a plain shortcut
    // beside a group of three gives 2 + 3 = 5.
    std::size_t count = shortcuts.size();
    for (const ProposedShortcut& shortcut : shortcuts) count += proposedCount(shortcut.target.members());
    return count;
}

// The tools whose shortcuts come from the caller; the others propose a
// shortcut of the library, a large group's members with it.
bool takesShortcuts(const std::string& name) {
    // Only these names are held to maxShortcutsPerCall in review(); a new tool that takes
    // shortcuts from the caller has to be added here too.
    return name == "add_shortcuts" || name == "add_group" || name == "propose";
}

// The document itself is the proposal; its reader's caps and sentences hold.
Proposal document(const ToolProtocol::Arguments& arguments, const ToolContext&) {
    // Absent or empty arguments are read as an empty object, so Proposal::decode decides what to
    // say about them.
    const std::string_view bytes = arguments && !arguments->empty() ? std::string_view(*arguments) : "{}";
    try {
        return Proposal::decode(bytes, true);
    } catch (const std::exception& error) {
        // Relied on to throw, as no Proposal is returned after it.
        ToolArguments::refuse(error);
    }
}

const std::unordered_map<std::string, Builder>& builders() {
    // Keyed by the exact tool name; a name without a row is answered as an unknown tool. The last
    // row needs no wrapper because document() already has the Builder signature.
    static const std::unordered_map<std::string, Builder> table = {
        {"add_shortcuts", with(&addShortcuts)},
        {"add_group", with(&addGroup)},
        {"rename_shortcut", with(&rename)},
        {"set_open_mode", with(&setOpenMode)},
        {"set_icon", with(&setIcon)},
        {"move_shortcut", with(&move)},
        {"show_in_menu_bar", with(&showInMenuBar)},
        {"set_account", with(&setAccount)},
        {"set_link_options", with(&setLinkOptions)},
        {"move_to_bar", with(&moveToBar)},
        {"add_bar", withoutContext(&addBar)},
        {"rename_bar", with(&renameBar)},
        {"add_session", withoutContext(&addSession)},
        {"rename_session", with(&renameSession)},
        {"remove_session", with(&removeSession)},
        {"remove_shortcuts", with(&removeShortcuts)},
        {"remove_bar", with(&removeBar)},
        {"propose", &document},
    };
    return table;
}

} // namespace

Reviewed review(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context,
                const std::string& source) {
    const auto builder = builders().find(name);
    if (builder == builders().end()) throw ToolError::unknownTool(name);
    // Tested before the builder runs, so while the index is held these three tools get this
    // refusal even if their arguments are bad too.
    if (context.snapshot.barIndexHeld && (name == "add_bar" || name == "rename_bar" || name == "remove_bar")) {
        throw ToolError::barIndexHeld();
    }
    Proposal proposal = builder->second(arguments, context);
    // The count needs the built proposal, but it comes before the review, so an oversized call is
    // refused without being reviewed. The total runs over all bars together: 10,000 shortcuts pass
    // and 10,001 are refused.
    if (takesShortcuts(name)) {
        std::size_t count = 0;
        for (const ProposedBar& bar : proposal.bars) count += proposedCount(bar.shortcuts);
        if (count > maxShortcutsPerCall) throw ToolError::tooMany(count, maxShortcutsPerCall);
    }
    // Set after the builder has run, so it replaces a source that a document brought with it.
    proposal.source = source;
    ProposalReview review = proposal.review(context.snapshot, context.reach, [](const Bookmark&) { return false; });
    return {std::move(proposal), std::move(review)};
}

Called call(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context,
            const std::string& source) {
    Reviewed reviewed = review(name, arguments, context, source);
    const Outcome outcome = reviewed.review.hasWork() ? Outcome::waiting : Outcome::nothing;
    // Has to come before the return below, which moves the proposal and review that it reads. The
    // two empty lists say that no entry was left out and none went unwritten, as nothing has been
    // decided yet.
    Answer first = answer(reviewed.proposal, reviewed.review, outcome, {}, {}, context.appName);
    return {std::move(reviewed.proposal), std::move(reviewed.review), std::move(first)};
}

} // namespace vellquin::WriteTools
