// The read tools over bars and shortcuts: list_bars, list_shortcuts,
// get_shortcut, list_groups and search_shortcuts.
#include "Tools/Read/ReadTools.hpp"

#include "Library/LibraryWalk.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vellquin::ReadTools {

namespace {

// One walk of a library that answers, without further walks, what the
// tree queries would: the first shortcut with an id, the first group whose
// own members hold an id, and so the chain of enclosing groups. Pointers
// refer into the library, which outlives the index.
class TreeIndex {
public:
    // emplace leaves an existing key alone, so where an id occurs twice the one met first wins in
    // both maps. Parents are entered from the group's side, when the group is visited, so a
    // shortcut at the top level gets no entry. The pointers hold only while the library's vectors
    // stay unchanged.
    explicit TreeIndex(const Library& library) {
        visitPreOrder(library.shortcuts, [&](const Shortcut& shortcut) {
            first_.emplace(shortcut.id, &shortcut);
            if (const GroupTarget* group = shortcut.target.groupTarget()) {
                for (const Shortcut& member : group->members) parent_.emplace(member.id, &shortcut);
            }
            return true;
        });
    }

    // Null means the id is at the top level or not in the library; the two are not told apart.
    const Shortcut* parent(ID<Shortcut> id) const {
        auto it = parent_.find(id);
        return it == parent_.end() ? nullptr : it->second;
    }

    // Nearest first; ends at a group met before, as the library's own walk does.
    std::vector<const Shortcut*> ancestors(ID<Shortcut> id) const {
        std::vector<const Shortcut*> chain;
        // Seeding the set with the starting id ends the climb even when repeated ids form a loop.
        // If A holds B and B holds another A, the ancestors of A are just B, because the next step
        // up finds A already met.
        std::unordered_set<ID<Shortcut>> met{id};
        for (const Shortcut* group = parent(id); group && met.insert(group->id).second; group = parent(group->id)) {
            chain.push_back(group);
        }
        return chain;
    }

    // Counts direct members only, not what nested groups hold. The lookup goes by id, so a second
    // group with the same id reports the first one's count; an unknown id or a shortcut that is no
    // group gives 0.
    std::int64_t memberCount(ID<Shortcut> id) const {
        auto it = first_.find(id);
        if (it == first_.end()) return 0;
        const GroupTarget* group = it->second->target.groupTarget();
        return group ? static_cast<std::int64_t>(group->members.size()) : 0;
    }

    // The chain runs nearest first, so it is read backwards to put the outermost group at the
    // front of the path. Its length is the depth: a group Clients directly inside a top-level Work
    // gets "Work › Clients" and depth 1, and Work itself gets 0.
    GroupSummary summary(const Shortcut& group) const {
        std::vector<const Shortcut*> chain = ancestors(group.id);
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += nameInPath(**it) + " \u203A ";
        path += nameInPath(group);
        return {group.id, group.name, std::move(path), memberCount(group.id), static_cast<std::int64_t>(chain.size())};
    }

private:
    static std::string nameInPath(const Shortcut& group) { return group.name.empty() ? "Group" : group.name; }

    std::unordered_map<ID<Shortcut>, const Shortcut*> first_;
    std::unordered_map<ID<Shortcut>, const Shortcut*> parent_;
};

// The text a search looks in besides the name: an app's id, the path a
// file or folder shows, a link's address (not where it was last).
const std::string* searchedText(const Target& target) {
    // The result points into the target and must not outlive it. Having no default case lets a
    // compiler warn when a kind is added but not handled here.
    switch (target.kind()) {
    case Target::Kind::app: return &target.appTarget()->bundleID;
    case Target::Kind::file:
    case Target::Kind::folder: return &target.fileTarget()->bookmark.displayPath;
    case Target::Kind::url: return &target.urlTarget()->url.text();
    case Target::Kind::group:
    case Target::Kind::divider: break;
    }
    return nullptr;
}

} // namespace

BarSummary summary(const Bar& bar, const ToolContext& context) {
    const LibrarySnapshot& snapshot = context.snapshot;
    const Library* library = snapshot.library(bar.id);
    // The last value is the bar's readability: a bar whose library is not in the snapshot still
    // gets a summary, marked unreadable.
    return {bar.id, bar.name, snapshot.activeBarID == bar.id, static_cast<std::int64_t>(snapshot.shortcutCount(bar.id)),
            library != nullptr};
}

// Indexes the whole library for a single group. To summarise several, keep one TreeIndex, as
// listGroups does.
GroupSummary groupSummary(const Shortcut& group, const Library& library) {
    return TreeIndex(library).summary(group);
}

BarsAnswer listBars(const ToolContext& context) {
    BarsAnswer answer;
    for (const Bar& bar : context.snapshot.bars) answer.bars.push_back(summary(bar, context));
    return answer;
}

ShortcutsAnswer listShortcuts(const BarArguments& arguments, const ToolContext& context) {
    ResolvedBar resolved = resolve(arguments.bar, context);
    // resolve() found the library in the snapshot's map, which owns it.
    const std::shared_ptr<const Library>& owner = context.snapshot.libraries.at(resolved.bar.id);
    // This shared_ptr points at the shortcuts but shares ownership of the whole library, so no
    // shortcut is copied and the answer stays valid after the snapshot is gone.
    return {summary(resolved.bar, context), std::shared_ptr<const std::vector<Shortcut>>(owner, &owner->shortcuts)};
}

ShortcutAnswer getShortcut(const ShortcutArguments& arguments, const ToolContext& context) {
    Located located = locate(arguments.id, arguments.bar, context);
    TreeIndex index(located.library);
    std::vector<const Shortcut*> chain = index.ancestors(located.shortcut.id);
    std::vector<GroupSummary> path;
    // Reversed so that the path starts at the outermost group and ends at the one directly holding
    // the shortcut; it is empty for a top-level shortcut.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path.push_back(index.summary(**it));
    return {summary(located.bar, context), std::move(path), ProposedShortcut::portable(located.shortcut)};
}

GroupsAnswer listGroups(const BarArguments& arguments, const ToolContext& context) {
    ResolvedBar resolved = resolve(arguments.bar, context);
    GroupsAnswer answer{summary(resolved.bar, context), {}};
    TreeIndex index(resolved.library);
    // Pre-order puts an enclosing group ahead of the groups inside it. The one index serves them
    // all, which saves a fresh walk for each group.
    visitPreOrder(resolved.library.shortcuts, [&](const Shortcut& shortcut) {
        if (shortcut.isGroup()) answer.groups.push_back(index.summary(shortcut));
        return true;
    });
    return answer;
}

SearchAnswer searchShortcuts(const SearchArguments& arguments, const ToolContext& context) {
    SearchAnswer answer{searchQuery(std::string_view(arguments.query), "query"), {}};
    // Stops here because an empty query would otherwise have to match everything or nothing; the
    // answer is no hits.
    if (answer.query.empty()) return answer;
    Unicode::LocalizedSearch search(answer.query);
    for (const Bar& bar : context.snapshot.bars) {
        auto shared = context.snapshot.libraries.find(bar.id);
        if (shared == context.snapshot.libraries.end()) continue;
        const std::shared_ptr<const Library>& owner = shared->second;
        const Library* library = owner.get();
        // These are filled at the bar's first hit, so a bar without hits costs neither a summary
        // nor an index. Hits on one bar then share one BarSummary, and hits in one group one
        // GroupSummary. SearchAnswer's JSON code keys its cache on those shared addresses, so
        // separate copies per hit would defeat it.
        std::shared_ptr<const BarSummary> barSummary;
        std::optional<TreeIndex> index;
        std::unordered_map<const Shortcut*, std::shared_ptr<const GroupSummary>> groups;
        visitPreOrder(library->shortcuts, [&](const Shortcut& shortcut) {
            const std::string* other = searchedText(shortcut.target);
            if (!search.foundIn(shortcut.name) && !(other && search.foundIn(*other))) return true;
            if (!barSummary) barSummary = std::make_shared<const BarSummary>(summary(bar, context));
            if (!index) index.emplace(*library);
            std::shared_ptr<const GroupSummary> group;
            // A top-level shortcut has no parent and leaves the group null, which the JSON shows
            // by omitting the key.
            if (const Shortcut* parent = index->parent(shortcut.id)) {
                auto known = groups.find(parent);
                if (known == groups.end()) {
                    known = groups.emplace(parent, std::make_shared<const GroupSummary>(index->summary(*parent))).first;
                }
                group = known->second;
            }
            // The pointer to the shortcut shares ownership of its library, so a hit can outlive
            // the snapshot it was found in.
            answer.hits.push_back({barSummary, std::move(group), std::shared_ptr<const Shortcut>(owner, &shortcut)});
            return true;
        });
    }
    return answer;
}

} // namespace vellquin::ReadTools
