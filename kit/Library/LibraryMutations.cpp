// The queries and edits of a bar's tree of shortcuts.
#include "Library/Library.hpp"

#include "Library/LibraryWalk.hpp"
#include "Library/MoveOffsets.hpp"

#include <algorithm>

namespace vellquin {

namespace {

// Whether the shortcut, or anything inside it, has an id the tree holds.
bool sharesAnID(const std::vector<Shortcut>& tree, const Shortcut& shortcut) {
    // The incoming ids go into a set first, so the tree is walked once with one lookup per
    // shortcut. visitPreOrder gives false when stopped, hence the negation: a tree of 1, 2, 3 and
    // an incoming group 9 holding 2 stops at 2 and gives true.
    std::unordered_set<ID<Shortcut>> incoming;
    visitPreOrder(std::vector<Shortcut>{shortcut}, [&](const Shortcut& s) {
        incoming.insert(s.id);
        return true;
    });
    return !visitPreOrder(tree, [&](const Shortcut& s) { return !incoming.contains(s.id); });
}

// A negative offset is raised to 0 before the cast, which would otherwise make it a huge unsigned
// value and so the end of the list: -1 gives 0, 4 gives 4.
std::size_t destinationOffset(std::int64_t offset) {
    return offset <= 0 ? 0 : static_cast<std::size_t>(offset);
}

// In place at every occurrence: writing each changed shortcut back by its
// id would, in an unrepaired tree, put one occurrence over another.
void forgetIn(std::vector<Shortcut>& list, ID<Session> sessionID) {
    for (Shortcut& shortcut : list) {
        if (URLTarget* web = shortcut.target.urlTarget(); web && web->sessionID == sessionID) web->sessionID.reset();
        if (GroupTarget* group = shortcut.target.groupTarget()) forgetIn(group->members, sessionID);
    }
}

} // namespace

std::vector<Shortcut> Library::allShortcuts() const {
    std::vector<Shortcut> out;
    visitPreOrder(shortcuts, [&](const Shortcut& shortcut) {
        out.push_back(shortcut);
        return true;
    });
    return out;
}

std::size_t Library::shortcutCount() const {
    std::size_t n = 0;
    visitPreOrder(shortcuts, [&](const Shortcut&) {
        ++n;
        return true;
    });
    return n;
}

// Wrapping the shortcut in a one-item library reuses the same walk, so the result starts with the
// shortcut itself.
std::vector<Shortcut> Library::flatten(const Shortcut& shortcut) {
    return Library(currentSchemaVersion, {shortcut}).allShortcuts();
}

std::optional<Shortcut> Library::find(ID<Shortcut> id) const {
    if (const Shortcut* found = firstInPreOrder(shortcuts, id)) return *found;
    return std::nullopt;
}

std::optional<Shortcut> Library::parent(ID<Shortcut> id) const {
    if (const Shortcut* found = parentInPreOrder(shortcuts, id)) return *found;
    return std::nullopt;
}

std::vector<Shortcut> Library::ancestors(ID<Shortcut> id) const {
    std::vector<Shortcut> out;
    for (const Shortcut* group : ancestorChain(shortcuts, id)) out.push_back(*group);
    return out;
}

// Counts the groups above the id: 0 at the top level, 2 inside a group inside a group. An unknown
// id also gives 0.
std::int64_t Library::depth(ID<Shortcut> id) const {
    return static_cast<std::int64_t>(ancestorChain(shortcuts, id).size());
}

// An id counts as inside itself, even when the tree lacks it. move relies on this to refuse
// putting a group into itself.
bool Library::isSelfOrInside(ID<Shortcut> id, ID<Shortcut> groupID) const {
    if (id == groupID) return true;
    auto chain = ancestorChain(shortcuts, id);
    return std::any_of(chain.begin(), chain.end(), [&](const Shortcut* group) { return group->id == groupID; });
}

std::vector<Shortcut> Library::members(ID<Shortcut> id) const {
    const Shortcut* found = firstInPreOrder(shortcuts, id);
    if (!found || !found->isGroup()) return {};
    return found->target.groupTarget()->members;
}

std::vector<Shortcut> Library::groups() const {
    std::vector<Shortcut> out;
    visitPreOrder(shortcuts, [&](const Shortcut& shortcut) {
        if (shortcut.isGroup()) out.push_back(shortcut);
        return true;
    });
    return out;
}

std::unordered_set<ID<Session>> Library::sessionIDsInUse() const {
    std::unordered_set<ID<Session>> out;
    visitPreOrder(shortcuts, [&](const Shortcut& shortcut) {
        if (const URLTarget* web = shortcut.target.urlTarget(); web && web->sessionID) out.insert(*web->sessionID);
        return true;
    });
    return out;
}

// Hands body the list that holds the id and the index in it, at most once; gives false when the id
// is nowhere. A list is searched completely before any of its groups, unlike the pre-order
// lookups: with X in a first group and again at the top level, this picks the top-level X.
// Returning right after body matters, since body may insert into the list and invalidate a loop
// still running over it.
bool Library::inList(ID<Shortcut> id, std::vector<Shortcut>& list, const ListBody& body) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            body(list, static_cast<std::int64_t>(i));
            return true;
        }
    }
    for (Shortcut& shortcut : list) {
        if (GroupTarget* group = shortcut.target.groupTarget(); group && inList(id, group->members, body)) return true;
    }
    return false;
}

std::optional<ID<Shortcut>> Library::add(Shortcut shortcut) {
    // Two shortcuts with one id would make every later lookup ambiguous.
    if (sharesAnID(shortcuts, shortcut)) return std::nullopt;
    ID<Shortcut> id = shortcut.id;
    shortcuts.push_back(std::move(shortcut));
    return id;
}

// Replaces the whole shortcut, its target and any members included; an unknown id changes nothing.
void Library::update(Shortcut shortcut) {
    ID<Shortcut> id = shortcut.id;
    inList(id, shortcuts, [&](std::vector<Shortcut>& list, std::int64_t index) {
        list[static_cast<std::size_t>(index)] = std::move(shortcut);
    });
}

// inList supplies the list holding the original, so the copy becomes its next sibling at any
// depth: an original at index 2 puts the copy at 3. For an unknown id the callback never runs and
// the result stays empty.
std::optional<ID<Shortcut>> Library::duplicate(ID<Shortcut> id) {
    std::optional<ID<Shortcut>> copyID;
    inList(id, shortcuts, [&](std::vector<Shortcut>& list, std::int64_t index) {
        auto at = static_cast<std::size_t>(index);
        Shortcut copy = list[at].copy();
        if (!copy.name.empty()) copy.name += " copy";
        copyID = copy.id;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(copy));
    });
    return copyID;
}

void Library::remove(ID<Shortcut> id) {
    remove(id, shortcuts);
}

// Takes out every occurrence of the id, not only the first, and a removed group goes with
// everything inside it. Erasing first keeps the recursion out of removed groups. move runs this on
// a working copy of the tree.
void Library::remove(ID<Shortcut> id, std::vector<Shortcut>& from) {
    std::erase_if(from, [&](const Shortcut& shortcut) { return shortcut.id == id; });
    for (Shortcut& shortcut : from) {
        if (GroupTarget* group = shortcut.target.groupTarget()) remove(id, group->members);
    }
}

void Library::moveShortcuts(const std::set<std::size_t>& fromOffsets, std::int64_t toOffset) {
    // With A, B, C, moving {0} to 2 gives B, A, C, because the destination counts positions before
    // A is taken out.
    moveOffsets(shortcuts, fromOffsets, destinationOffset(toOffset));
}

// The three checks run before the edit, so a refused shortcut leaves the tree as it was.
// firstInPreOrder gives a const pointer, which is why the insertion looks the group up again
// through inList.
void Library::addMember(Shortcut shortcut, ID<Shortcut> groupID, std::optional<std::int64_t> position) {
    const Shortcut* group = firstInPreOrder(shortcuts, groupID);
    if (!group) throw LibraryError(LibraryError::Kind::unknownShortcut);
    if (!group->isGroup()) throw LibraryError(LibraryError::Kind::notAGroup);
    if (sharesAnID(shortcuts, shortcut)) throw LibraryError(LibraryError::Kind::duplicateID);
    bool inserted = false;
    inList(groupID, shortcuts, [&](std::vector<Shortcut>& list, std::int64_t index) {
        GroupTarget* target = list[static_cast<std::size_t>(index)].target.groupTarget();
        if (!target) return;
        auto& members = target->members;
        // With 3 members, no position or 7 gives 3, which appends, and -2 gives 0.
        std::size_t at = clampedIndex(position, members.size());
        members.insert(members.begin() + static_cast<std::ptrdiff_t>(at), std::move(shortcut));
        inserted = true;
    });
    // Only in an unrepaired tree can the place of the id hold something
    // other than the group found in pre-order; the member is then refused,
    // not silently dropped.
    if (!inserted) throw LibraryError(LibraryError::Kind::notAGroup);
}

void Library::moveMembers(ID<Shortcut> groupID, const std::set<std::size_t>& fromOffsets, std::int64_t toOffset) {
    inList(groupID, shortcuts, [&](std::vector<Shortcut>& list, std::int64_t index) {
        if (GroupTarget* group = list[static_cast<std::size_t>(index)].target.groupTarget()) {
            moveOffsets(group->members, fromOffsets, destinationOffset(toOffset));
        }
    });
}

void Library::refreshBookmark(ID<Shortcut> id, Bookmark bookmark) {
    std::optional<Shortcut> shortcut = find(id);
    if (!shortcut) return;
    if (AppTarget* app = shortcut->target.appTarget()) {
        app->bookmark = std::move(bookmark);
    } else if (FileTarget* file = shortcut->target.fileTarget()) {
        file->bookmark = std::move(bookmark);
    } else {
        return;
    }
    update(std::move(*shortcut));
}

namespace {

// Shared path of the web setters below: edit works on a copy, which update then writes back. It
// receives only the URLTarget, so the id that update searches by stays the same. An unknown id or
// another kind of target returns before update.
template <class Edit>
void editWebTarget(Library& library, ID<Shortcut> id, Edit edit) {
    std::optional<Shortcut> shortcut = library.find(id);
    if (!shortcut) return;
    URLTarget* web = shortcut->target.urlTarget();
    if (!web) return;
    edit(*web);
    library.update(std::move(*shortcut));
}

} // namespace

void Library::setPopoverSize(ID<Shortcut> id, std::optional<ContentSize> size) {
    editWebTarget(*this, id, [&](URLTarget& web) { web.popoverSize = size; });
}

void Library::setWindowSize(ID<Shortcut> id, std::optional<ContentSize> size) {
    editWebTarget(*this, id, [&](URLTarget& web) { web.windowSize = size; });
}

void Library::setLastVisitedURL(ID<Shortcut> id, std::optional<URL> url) {
    editWebTarget(*this, id, [&](URLTarget& web) { web.lastVisitedURL = std::move(url); });
}

// The kind picks both the field and the type asked of value, so the two must agree: the result is
// dereferenced without a test. showInMenuBar applies to any target, while the other kinds return
// before update when the target does not fit.
void Library::apply(const ShortcutChange& change, ID<Shortcut> id) {
    std::optional<Shortcut> shortcut = find(id);
    if (!shortcut) return;
    switch (change.kind()) {
    case ShortcutChange::Kind::showInMenuBar: shortcut->isInMenuBar = *change.value<bool>(); break;
    case ShortcutChange::Kind::openWith: {
        FileTarget* file = shortcut->target.fileTarget();
        if (!file) return;
        file->openWith = *change.value<std::optional<std::string>>();
        break;
    }
    default: {
        URLTarget* web = shortcut->target.urlTarget();
        if (!web) return;
        web->apply(change);
        break;
    }
    }
    update(std::move(*shortcut));
}

// Afterwards sessionIDsInUse no longer contains the id.
void Library::forget(ID<Session> sessionID) {
    forgetIn(shortcuts, sessionID);
}

} // namespace vellquin
