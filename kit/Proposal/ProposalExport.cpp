// Bars and shortcuts handed on as proposal documents.
#include "Proposal/Proposal.hpp"

#include "Support/Unicode.hpp"

namespace vellquin {

namespace {

std::vector<Session> accountsIn(const std::vector<Session>& sessions, const std::unordered_set<ID<Session>>& used) {
    std::vector<Session> out;
    for (const Session& session : sessions) {
        if (used.contains(session.id)) out.push_back(session);
    }
    return out;
}

// A shortcut without a name (a group just added inside another) is shown
// by its kind's word, and the review refuses a blank name: the document
// carries the word, so that what the app writes its own import takes.
// Dividers may stay unnamed.
Shortcut named(Shortcut shortcut) {
    const Target::Kind kind = shortcut.target.kind();
    if (kind != Target::Kind::divider && Unicode::trimWhitespace(shortcut.name).empty()) {
        shortcut.name = std::string(title(kind));
    }
    if (GroupTarget* group = shortcut.target.groupTarget()) {
        for (Shortcut& member : group->members) member = named(std::move(member));
    }
    return shortcut;
}

ProposedShortcut documentShape(const Shortcut& shortcut, bool portable) {
    Shortcut shown = named(shortcut);
    return portable ? ProposedShortcut::portable(shown) : ProposedShortcut(shown);
}

} // namespace

Proposal Proposal::exportBars(const std::vector<ExportedBar>& exported, const std::vector<Session>& sessions,
                              bool portable, std::optional<std::string> source, std::optional<std::string> title) {
    Proposal p;
    p.source = std::move(source);
    p.title = std::move(title);
    std::unordered_set<ID<Session>> used;
    for (const ExportedBar& one : exported) {
        used.merge(one.library.sessionIDsInUse());
        ProposedBar bar(BarDestination::newBar(one.bar.name), {});
        bar.shortcuts.reserve(one.library.shortcuts.size());
        for (const Shortcut& shortcut : one.library.shortcuts) bar.shortcuts.push_back(documentShape(shortcut, portable));
        p.bars.push_back(std::move(bar));
    }
    p.sessions = accountsIn(sessions, used);
    return p;
}

Proposal Proposal::exportShortcut(const Shortcut& shortcut, const std::vector<Session>& sessions, bool portable,
                                  std::optional<std::string> source, std::optional<std::string> title) {
    // Fresh ids, so that the document adds a copy wherever it is opened.
    Shortcut copy = shortcut.copy();
    Proposal p;
    p.source = std::move(source);
    p.title = title ? std::move(title) : std::optional<std::string>(named(shortcut).name);
    p.sessions = accountsIn(sessions, Library(Library::currentSchemaVersion, {copy}).sessionIDsInUse());
    p.bars = {ProposedBar(BarDestination::active(), {documentShape(copy, portable)})};
    return p;
}

} // namespace vellquin
