// The read tools' dispatch, and the lookups of bars and
// shortcuts that every tool family shares.
#include "Tools/Read/ReadTools.hpp"

#include "Library/LibraryWalk.hpp"
#include "Library/TextBounds.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/UUID.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Common/ToolArguments.hpp"
#include "Tools/Common/ToolError.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace vellquin::ReadTools {

namespace {

// The choice is made at compile time, and the branch not taken is never instantiated, so an answer
// type needs only one of the two functions.
template <class Answer>
std::string encode(const Answer& answer) {
    if constexpr (requires { answer.encoded(); }) {
        return answer.encoded();
    } else {
        return JSONWriter::pretty(answer.toJSON());
    }
}

using Tool = std::function<std::string(const ToolProtocol::Arguments&, const ToolContext&)>;

// The tools that take no arguments never read them.
template <class Answer>
Tool plain(Answer (*worker)(const ToolContext&)) {
    return [worker](const ToolProtocol::Arguments&, const ToolContext& context) { return encode(worker(context)); };
}

// Both types are deduced from the worker's signature, so a table row names just the worker.
// Decoding comes first: arguments that fail to decode throw before the worker runs.
template <class Arguments, class Answer>
Tool reading(Answer (*worker)(const Arguments&, const ToolContext&)) {
    return [worker](const ToolProtocol::Arguments& arguments, const ToolContext& context) {
        return encode(worker(ToolArguments::decode<Arguments>(arguments), context));
    };
}

constexpr std::string_view listShortcutsName = "list_shortcuts";

// The bar's summary is the only part of the answer that does not come from
// the library value.
std::shared_ptr<const AnswerCache::Answer> listShortcutsAnswer(const ToolProtocol::Arguments& arguments,
                                                               const ToolContext& context) {
    // The listing is made before the cache is asked, because its shortcuts and summary form the
    // lookup. Bad arguments and unknown bars therefore throw even when an answer is kept, and a
    // hit saves only the writing.
    const ShortcutsAnswer listed = listShortcuts(ToolArguments::decode<BarArguments>(arguments), context);
    if (!context.answers) return std::make_shared<const AnswerCache::Answer>(listed.encoded());
    // Named by the tool too, so another tool's answer from the same value
    // is never taken for it.
    std::string key = std::string(listShortcutsName) + " " + JSONWriter::line(listed.bar.toJSON());
    if (auto kept = context.answers->find(listed.shortcuts, key)) return kept;
    // The key is moved only here, after find() has finished with it.
    return context.answers->keep(listed.shortcuts, std::move(key), listed.encoded());
}

// In table order.
const std::vector<std::pair<std::string_view, Tool>>& tools() {
    // The names view string literals and constants, so they stay valid as long as the table does.
    static const std::vector<std::pair<std::string_view, Tool>> table = {
        {"list_bars", plain(listBars)},
        {listShortcutsName, reading(listShortcuts)},
        {"get_shortcut", reading(getShortcut)},
        {"list_groups", reading(listGroups)},
        {"search_shortcuts", reading(searchShortcuts)},
        {"list_sessions", plain(listSessions)},
        {"get_settings", plain(settings)},
        {"search_icons", reading(searchIcons)},
        {"list_deep_links", reading(listDeepLinks)},
        {"find_apps", reading(findApps)},
    };
    return table;
}

// The pointer refers into the snapshot, and is null when no bar matches.
const Bar* firstBar(const LibrarySnapshot& snapshot, const std::function<bool(const Bar&)>& matches) {
    for (const Bar& bar : snapshot.bars)
        if (matches(bar)) return &bar;
    return nullptr;
}

} // namespace

std::string call(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context) {
    // Without a cache the table row below gives the same text, since encode() also uses encoded()
    // for this answer.
    if (name == listShortcutsName && context.answers) return listShortcutsAnswer(arguments, context)->text();
    for (const auto& [toolName, tool] : tools())
        if (toolName == name) return tool(arguments, context);
    throw ToolError::unknownTool(name);
}

std::shared_ptr<const AnswerCache::Answer> answer(const std::string& name, const ToolProtocol::Arguments& arguments,
                                                  const ToolContext& context) {
    if (name == listShortcutsName) return listShortcutsAnswer(arguments, context);
    // list_shortcuts has already returned above, so its answer is never wrapped a second time
    // here.
    return std::make_shared<const AnswerCache::Answer>(call(name, arguments, context));
}

std::string searchQuery(std::string_view text, std::string_view argument) {
    std::string trimmed = Unicode::trimWhitespace(text);
    // Counted after trimming, so 1,000 characters with spaces around them pass and 1,001 are
    // refused.
    const std::size_t characters = TextBounds::characters(trimmed);
    // Changing the limit stops the build until the wording is changed with it.
    static_assert(maxQueryCharacters == 1000, "the refusal below says 1,000");
    if (characters > maxQueryCharacters) {
        std::string text(argument);
        text += " is longer than 1,000 characters; search for a shorter text.";
        throw ToolError::badArguments(std::move(text));
    }
    return trimmed;
}

ResolvedBar resolve(const std::optional<std::string>& reference, const ToolContext& context) {
    const LibrarySnapshot& snapshot = context.snapshot;
    const std::string trimmed = reference ? Unicode::trimWhitespace(*reference) : std::string();
    if (trimmed.empty()) {
        // No active bar, and an active id the snapshot does not hold, both leave this null.
        const Bar* showing = snapshot.activeBarID ? snapshot.bar(*snapshot.activeBarID) : nullptr;
        const Library* library = showing ? snapshot.library(showing->id) : nullptr;
        // This test must come before the library's: with no bar showing the library is null too,
        // and the next line reads showing->name.
        if (!showing) throw ToolError::unknownBar(std::string(showingBarReference));
        if (!library) throw ToolError::unreadableBar(showing->name);
        return {*showing, *library};
    }
    const Bar* found = nullptr;
    if (auto uuid = UUID::parse(trimmed)) {
        found = firstBar(snapshot, [&](const Bar& bar) { return bar.id.uuid == *uuid; });
    } else {
        // With bars "Work" and "work", the reference "WORK" gives whichever comes first in the
        // snapshot.
        found = firstBar(snapshot, [&](const Bar& bar) { return Unicode::equalIgnoringCase(bar.name, trimmed); });
    }
    if (!found) throw ToolError::unknownBar(trimmed);
    const Library* library = snapshot.library(found->id);
    if (!library) throw ToolError::unreadableBar(found->name);
    return {*found, *library};
}

// Each call starts a new Locator and resolves the bar again; for many ids against one reference,
// keep a single Locator.
Located locate(const std::string& id, const std::optional<std::string>& bar, const ToolContext& context) {
    return Locator(bar, context).find(id);
}

// The context is held by reference and must outlive the Locator.
Locator::Locator(std::optional<std::string> bar, const ToolContext& context)
    : bar_(std::move(bar)), context_(context) {}

Located Locator::find(const std::string& id) {
    // Parsed before any bar is looked at, so a malformed id is reported even when the bar
    // reference is wrong as well.
    auto uuid = UUID::parse(id);
    if (!uuid) throw ToolError::badArguments(id + " is not an id");
    const ID<Shortcut> wanted(*uuid);
    if (bar_) {
        // Resolved on the first well-formed id and then reused. If resolve() throws, resolved_
        // stays empty and the next find() tries again. emplace is needed because a ResolvedBar
        // holds references and cannot be assigned.
        if (!resolved_) resolved_.emplace(resolve(bar_, context_));
        if (const Shortcut* found = finder_.find(resolved_->library.shortcuts, wanted)) {
            return {resolved_->bar, resolved_->library, *found};
        }
    } else {
        for (const Bar& candidate : context_.snapshot.bars) {
            const Library* library = context_.snapshot.library(candidate.id);
            // An unreadable bar is skipped here, whereas naming it as the reference makes
            // resolve() throw.
            if (!library) continue;
            if (const Shortcut* found = finder_.find(library->shortcuts, wanted)) return {candidate, *library, *found};
        }
    }
    // Reached from both branches: a shortcut that exists only on another bar than the one named is
    // unknown too.
    throw ToolError::unknownShortcut(id);
}

} // namespace vellquin::ReadTools
