// Reviewing the proposed bars: each shortcut with its group members, the
// removals, and the library target each proposed target becomes.
#include "Proposal/Reviewer.hpp"

#include "Library/BookmarkCodec.hpp"
#include "Library/LibraryWalk.hpp"
#include "Proposal/LibraryPlace.hpp"
#include "Proposal/ShortcutDifference.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>

namespace vellquin::Reviewing {

namespace {

// The pointer leads into the target passed in, so it must not be kept longer than that target. It
// is null for a target that is neither file nor folder.
const Bookmark* fileBookmark(const Target* target) {
    if (!target) return nullptr;
    const FileTarget* file = target->fileTarget();
    return file ? &file->bookmark : nullptr;
}

// A shortcut counts as inside itself. With A holding B and B holding C, asking whether C is inside
// A finds A among C's ancestors; this is how a move of A into C is caught.
bool isInside(const Library& library, ID<Shortcut> id, ID<Shortcut> groupID) {
    if (id == groupID) return true;
    for (const Shortcut* ancestor : ancestorChain(library.shortcuts, id)) {
        if (ancestor->id == groupID) return true;
    }
    return false;
}

// The shortcut itself is counted as well as everything below it, at each depth; a caller that
// wants the contents alone takes one off.
std::size_t subtreeSize(const Shortcut& shortcut) {
    std::size_t n = 1;
    if (const GroupTarget* group = shortcut.target.groupTarget()) {
        visitPreOrder(group->members, [&](const Shortcut&) {
            ++n;
            return true;
        });
    }
    return n;
}

// The sentence under a group that changes only through its members, naming
// them, so its row does not stand there changed with nothing to say why.
std::string membersChangeNote(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined with "and", the ones before it with commas: three names read
        // “A”, “B” and “C” inside it change.
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += "\u201C" + names[i] + "\u201D";
    }
    return list + (names.size() == 1 ? " inside it changes." : " inside it change.");
}

} // namespace

// The snapshot and both callbacks are kept by reference and must outlive the Reviewer; the account
// map and list are its own.
Reviewer::Reviewer(const LibrarySnapshot& snapshot, SessionMap sessionMap, std::vector<Session> sessions,
                   const Proposal::Reach& reach, const Proposal::BookmarkVerifier& verify)
    : snapshot_(snapshot), sessionMap_(std::move(sessionMap)), sessions_(std::move(sessions)), reach_(reach),
      verify_(verify) {}

// The map's keys are proposed ids that were matched by name. Those ids are not in the list of
// accounts, so both places have to be asked.
bool Reviewer::knowsSession(ID<Session> id) const {
    return sessionMap_.contains(id) ||
           std::any_of(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.id == id; });
}

// Picks the library the bar is compared with, then reviews its shortcuts and after them its
// removals. If no library can be had, the bar as a whole is refused and has no items.
BarReview Reviewer::review(const ProposedBar& bar) const {
    BarReview out;
    out.destination = bar.destination;
    const Library* library = nullptr;
    bool unreadable = false;
    // Stands in for the library of a bar that does not exist yet. Against it no shortcut is found,
    // so a plain entry becomes an addition and a change is refused as gone.
    static const Library empty = Library::empty();

    switch (bar.destination.kind()) {
    case BarDestination::Kind::existing: {
        out.barID = bar.destination.barID();
        const Bar* found = snapshot_.bar(*out.barID);
        library = found ? snapshot_.library(*out.barID) : nullptr;
        if (library) out.name = found->name;
        // A bar that is known but has no library could not be read, which gets another refusal
        // than an id no bar has.
        if (found && !library) unreadable = true;
        break;
    }
    case BarDestination::Kind::newBar:
        out.isNew = true;
        out.name = bar.destination.name();
        // A held list of bars stops new bars here; shortcuts on an existing bar can still be
        // reviewed.
        if (snapshot_.barIndexHeld) {
            out.refusal = Refusal::barIndexHeld;
            return out;
        }
        library = &empty;
        break;
    case BarDestination::Kind::active:
        library = snapshot_.activeLibrary();
        if (library) {
            out.barID = snapshot_.activeBarID;
            const Bar* found = snapshot_.bar(*snapshot_.activeBarID);
            // The active bar follows the same split as a named one: without a library it is
            // unreadable if the snapshot knows the bar, and unknown otherwise.
            out.name = found ? found->name : "";
        } else if (snapshot_.activeBarID && snapshot_.bar(*snapshot_.activeBarID)) {
            unreadable = true;
        }
        break;
    }
    if (!library) {
        out.refusal = unreadable ? Refusal::unreadableBar : Refusal::unknownBar;
        return out;
    }

    // Shared by the shortcuts, their members at each depth and the removals, so an id is acted on
    // once per bar. An id that is both changed and removed keeps its change, and the removal is
    // refused as a duplicate.
    Seen seen;
    for (const ProposedShortcut& proposed : bar.shortcuts) {
        // At the top level an id anywhere on the bar is that shortcut.
        auto items = review(proposed, finder_.find(library->shortcuts, proposed.id), *library, 0, seen, false);
        std::move(items.begin(), items.end(), std::back_inserter(out.items));
    }
    for (ID<Shortcut> id : bar.removals) {
        auto named = bar.removalNames.find(id);
        out.items.push_back(removal(id, named == bar.removalNames.end() ? std::string() : named->second, *library, seen));
    }
    return out;
}

// Runs the refusals first, then builds the shortcut that would be written and compares it with the
// existing one. The item for the entry itself comes first in the result, which the group branch
// relies on when it reads the front. A refusal ends the review of the entry, so members of a
// refused group get no items.
std::vector<ItemReview> Reviewer::review(const ProposedShortcut& p, const Shortcut* existing, const Library& library,
                                         int depth, Seen& seen, bool elsewhereOnBar) const {
    auto refused = [&](Refusal refusal) {
        ItemReview item;
        item.id = p.id;
        item.name = p.name;
        item.kind = p.target.kind();
        item.depth = depth;
        item.verdict = Verdict::refused(refusal);
        item.placement = p.placement;
        return std::vector<ItemReview>{std::move(item)};
    };

    // The id is recorded even if a later check refuses this entry, so a second entry with the id
    // is a duplicate of a refused one too.
    if (!seen.insert(p.id).second) return refused(Refusal::duplicate);
    // A member must not bring along an id the bar holds in another place:
    // written into the group, it would stand on the bar twice.
    if (elsewhereOnBar) return refused(Refusal::duplicate);
    // A change of a shortcut deleted since it was proposed would otherwise
    // bring it back as an addition.
    if (p.isChange && !existing) return refused(Refusal::gone);
    if (!p.isDivider() && Unicode::trimWhitespace(p.name).empty()) return refused(Refusal::emptyName);
    // A page's account must be one the library has or the proposal adds:
    // written with any other, the page would name no account.
    if (const URLTarget* web = p.target.urlTarget(); web && web->sessionID && !knowsSession(*web->sessionID)) {
        return refused(Refusal::unknownSession);
    }

    // Only a top-level entry can ask for a place. A member belongs to the group it is listed in,
    // and a placement given for it is dropped.
    std::optional<Placement> placement = depth == 0 ? p.placement : std::nullopt;
    if (placement && placement->groupID()) {
        ID<Shortcut> groupID = *placement->groupID();
        const Shortcut* group = finder_.find(library.shortcuts, groupID);
        if (!group) return refused(Refusal::unknownGroup);
        if (!group->isGroup()) return refused(Refusal::notAGroup);
        // Only a shortcut already on the bar can hold the group it is to go into, so an addition
        // skips this check.
        if (existing && isInside(library, groupID, p.id)) return refused(Refusal::groupInsideItself);
    }

    ItemReview item;
    item.id = p.id;
    item.name = p.name;
    item.kind = p.target.kind();
    item.depth = depth;
    item.placement = placement;

    std::vector<ItemReview> nested;
    bool memberWrites = false;
    std::vector<std::string> writtenMembers;
    std::optional<Target> target;
    if (p.target.kind() == Target::Kind::group) {
        std::vector<Shortcut> members;
        // Starts from the members the group has now, so that members the proposal leaves out stay.
        // If the group holds A and B and the proposal lists a changed B and a new C, the result is
        // A, the new B and C.
        if (existing && existing->isGroup()) members = existing->target.groupTarget()->members;
        for (const ProposedShortcut& member : p.target.members()) {
            auto same = [&](const Shortcut& s) { return s.id == member.id; };
            auto at = std::find_if(members.begin(), members.end(), same);
            const Shortcut* current = at == members.end() ? nullptr : &*at;
            // Absent from this group but found on the bar means that the member would come from
            // another place, which the nested review refuses.
            bool elsewhere = !current && finder_.find(library.shortcuts, member.id) != nullptr;
            auto items = review(member, current, library, depth + 1, seen, elsewhere);
            // Absent for a member that is unchanged, refused or out of reach; the group then keeps
            // what it had for that id.
            if (const auto& written = items.front().shortcut) {
                memberWrites = true;
                // A member without a name, as a divider may be, is named by its id in the note.
                writtenMembers.push_back(member.name.empty() ? member.id.description() : member.name);
                at = std::find_if(members.begin(), members.end(), same);
                if (at != members.end()) {
                    *at = *written;
                } else {
                    members.push_back(*written);
                }
            }
            std::move(items.begin(), items.end(), std::back_inserter(nested));
        }
        target = Target::group(GroupTarget(std::move(members)));
    } else {
        Resolution resolution = resolve(p.target, existing ? &existing->target : nullptr);
        // The item goes back without a shortcut, so there is nothing to write until the path can
        // be reached.
        if (auto* out = std::get_if<NeedsAccess>(&resolution)) {
            item.verdict = Verdict::needsAccess(out->path);
            return {std::move(item)};
        }
        target = std::move(std::get<Target>(resolution));
    }

    // Built from the proposal's own fields and not merged with the existing shortcut: an icon or
    // tint the entry lacks is absent here and shows as a change.
    Shortcut written(p.id, p.name, std::move(*target), p.icon, p.iconTint, p.iconOpacity, p.isInMenuBar);
    item.verdict = Verdict::added();
    if (existing) {
        item.changes = ShortcutDifference::changes(*existing, written, sessions_);
        // Read before the "Place" row is added below. A shortcut whose fields are equal but whose
        // place differs then has one row and is moved; if its name differs as well it is changed.
        bool placeOnly = item.changes.empty();
        if (placement && !LibraryPlace::isAlready(library, p.id, *placement)) {
            item.changes.push_back(FieldChange{"Place", LibraryPlace::describePlace(library, p.id),
                                               LibraryPlace::describe(library, *placement)});
        }
        // A group whose own fields stay but whose members change is a change
        // of the group: it carries them.
        if (memberWrites) {
            // Member changes come before the other cases because the difference rows of a group
            // compare only the number of members. One renamed member leaves no row, and the group
            // would pass for unchanged. The note is needed just in that case; a member added gives
            // a "Members" row instead.
            item.verdict = Verdict::changed();
            if (item.changes.empty()) item.note = membersChangeNote(writtenMembers);
        } else if (item.changes.empty()) {
            item.verdict = Verdict::unchanged();
        } else if (placeOnly) {
            item.verdict = Verdict::moved();
        } else {
            item.verdict = Verdict::changed();
        }
    }
    // An unchanged item carries no shortcut, which tells an enclosing group that this member needs
    // no writing.
    if (item.verdict.kind() != Verdict::Kind::unchanged) item.shortcut = std::move(written);

    std::vector<ItemReview> out;
    out.reserve(1 + nested.size());
    out.push_back(std::move(item));
    std::move(nested.begin(), nested.end(), std::back_inserter(out));
    return out;
}

// Reviews one removal. The name and kind on the bar win over what the proposal gave.
ItemReview Reviewer::removal(ID<Shortcut> id, const std::string& proposedName, const Library& library,
                             Seen& seen) const {
    ItemReview item;
    item.id = id;
    item.name = proposedName;
    const Shortcut* found = finder_.find(library.shortcuts, id);
    if (found) {
        item.name = found->name;
        item.kind = found->target.kind();
    }
    // Comes after the lookup so that a duplicate still shows the shortcut's real name and kind.
    if (!seen.insert(id).second) {
        item.verdict = Verdict::refused(Refusal::duplicate);
        return item;
    }
    if (!found) {
        item.verdict = Verdict::refused(Refusal::unknownShortcut);
        // Named only by its id: the name it has on another bar, in the
        // bars' order, rather than its kind's word for the wrong kind.
        if (item.name.empty()) {
            // This search only fills in the row; the removal stays refused even if another bar has
            // the id.
            for (const Bar& other : snapshot_.bars) {
                const Library* elsewhere = snapshot_.library(other.id);
                const Shortcut* there = elsewhere ? finder_.find(elsewhere->shortcuts, id) : nullptr;
                if (!there) continue;
                item.name = there->name;
                item.kind = there->target.kind();
                break;
            }
        }
        return item;
    }
    item.verdict = Verdict::removed();
    // Counts what goes along at each depth. A group that holds A and a group B with C in it has a
    // size of 4, so the note speaks of 3 items.
    std::size_t inside = subtreeSize(*found) - 1;
    if (found->isGroup() && inside >= 1) {
        item.note = inside == 1 ? "The item inside it goes too."
                                : "The " + std::to_string(inside) + " items inside it go too.";
    }
    return item;
}

// Accepts a bookmark only if a verifier was given and agrees, its data can be decoded, and the
// path in the data equals the path it displays. Without a verifier each one is turned down, and
// resolve goes on to its other sources.
bool Reviewer::trusted(const Bookmark& bookmark) const {
    if (!verify_ || !verify_(bookmark)) return false;
    auto record = BookmarkCodec::decode(bookmark.data);
    return record && record->path == bookmark.displayPath;
}

// Turns a proposed target into one the library can hold, drawing on the existing target for what
// the proposal does not carry. Only files and folders can end in NeedsAccess.
Reviewer::Resolution Reviewer::resolve(const ProposedTarget& target, const Target* existing) const {
    switch (target.kind()) {
    case Target::Kind::app: {
        std::optional<Bookmark> bookmark;
        const AppTarget* app = existing ? existing->appTarget() : nullptr;
        // The held bookmark belongs to the app it was made for, so it is kept only while the
        // bundle id stays the same.
        if (app && app->bundleID == target.bundleID()) bookmark = app->bookmark;
        return Target::app(AppTarget(target.bundleID(), std::move(bookmark)));
    }
    case Target::Kind::file:
    case Target::Kind::folder: {
        // Paths are bytes here: a path matches only itself.
        std::string path = *target.path();
        std::optional<Bookmark> bookmark;
        // The sources are tried in a fixed order: the document's bookmark, the one the shortcut
        // already holds, one already granted for the path, and last a call to reach_, which may
        // not be set. The first that fits wins, and reach_ is not called if an earlier one did.
        if (target.bookmark() && trusted(*target.bookmark())) {
            bookmark = target.bookmark();
        } else if (const Bookmark* held = fileBookmark(existing); held && held->displayPath == path) {
            bookmark = *held;
        } else if (auto granted = snapshot_.grantedBookmarks().find(path); granted != snapshot_.grantedBookmarks().end()) {
            bookmark = granted->second;
        } else if (reach_) {
            bookmark = reach_(path);
        }
        if (!bookmark) return NeedsAccess{std::move(path)};
        FileTarget file(std::move(*bookmark), target.openWith());
        return target.kind() == Target::Kind::folder ? Target::folder(std::move(file)) : Target::file(std::move(file));
    }
    case Target::Kind::url: {
        URLTarget web = *target.urlTarget();
        if (web.sessionID) {
            // An id that was matched by name is replaced with the existing account's id. One that
            // is not in the map stays, as it is already the id of an account that exists or is
            // added.
            if (auto matched = sessionMap_.find(*web.sessionID); matched != sessionMap_.end()) {
                web.sessionID = matched->second;
            }
        }
        // What a portable document leaves out is taken back from the page
        // it changes; anything the document gives wins.
        if (const URLTarget* before = existing ? existing->urlTarget() : nullptr) {
            if (!web.popoverSize) web.popoverSize = before->popoverSize;
            if (!web.windowSize) web.windowSize = before->windowSize;
            if (!web.lastVisitedURL) web.lastVisitedURL = before->lastVisitedURL;
            if (!web.customUserAgent) web.customUserAgent = before->customUserAgent;
        }
        return Target::url(std::move(web));
    }
    // The members are put together in the review of the shortcut, which does not call this for a
    // group.
    case Target::Kind::group: return Target::group(GroupTarget());
    case Target::Kind::divider: break;
    }
    return Target::divider();
}

} // namespace vellquin::Reviewing
