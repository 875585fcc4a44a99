#pragma once
// The content of one bar's library file: a schema version and the tree of
// the bar's shortcuts. A file from a newer build is refused rather than
// read in part and written back without what it did not understand.
//
// The tree: the top-level list, and in every group its members, to any
// depth. Shortcuts are told apart by id alone. The operations below are
// pure functions of the value; queries give copies. Walks go in pre-order
// (each shortcut, then everything inside it, then its next sibling), and
// where an unrepaired tree holds an id twice the first one met counts.
// Nothing keeps an index by id: every lookup walks the tree.

#include "Library/Bookmark.hpp"
#include "Library/ContentSize.hpp"
#include "Library/ID.hpp"
#include "Library/LibraryError.hpp"
#include "Library/Session.hpp"
#include "Library/ShortcutChange.hpp"
#include "Library/Shortcut.hpp"
#include "Library/Violation.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/URL.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace vellquin {

struct Library {
    std::int64_t schemaVersion = currentSchemaVersion;
    std::vector<Shortcut> shortcuts;
    // The file's other top-level keys (a newer version's), an object or
    // null, written back beside this build's own.
    Json unknownKeys;

    static constexpr std::int64_t currentSchemaVersion = 1;

    Library() = default;
    Library(std::int64_t schemaVersion, std::vector<Shortcut> shortcuts)
        : schemaVersion(schemaVersion), shortcuts(std::move(shortcuts)) {}

    // Schema version 1 and no shortcuts.
    static Library empty() { return Library(); }

    static Library fromJSON(const JSONReader& reader);
    // The file's text read as parse and fromJSON read it, to the same value
    // or the same failure, mostly without building the document
    // (LibraryDecoding.cpp).
    static Library fromBytes(std::string_view bytes);
    // The reader fromBytes tries first: the library straight from the
    // parser's events, absent where it leaves the text to the tree.
    static std::optional<Library> fromEvents(std::string_view bytes);
    Json toJSON() const;

    // Queries (LibraryMutations.cpp). None changes the library.

    // Every shortcut of the tree, in pre-order.
    std::vector<Shortcut> allShortcuts() const;
    // How many shortcuts the tree holds at every depth, without copying them.
    std::size_t shortcutCount() const;
    // The shortcut followed by everything inside it, in pre-order.
    static std::vector<Shortcut> flatten(const Shortcut& shortcut);
    // The first shortcut in pre-order with the id.
    std::optional<Shortcut> find(ID<Shortcut> id) const;
    // The first group in pre-order whose own members hold the id; absent at
    // the top level.
    std::optional<Shortcut> parent(ID<Shortcut> id) const;
    // The enclosing groups, nearest first. The walk ends at a group met
    // before (or with the id itself), so an unrepaired tree that would
    // lead back into itself gives a finite list.
    std::vector<Shortcut> ancestors(ID<Shortcut> id) const;
    // The number of ancestors: 0 at the top level and for an unknown id.
    std::int64_t depth(ID<Shortcut> id) const;
    // Whether id is groupID itself or lies somewhere inside that group.
    bool isSelfOrInside(ID<Shortcut> id, ID<Shortcut> groupID) const;
    // The own members of the shortcut with the id; empty when it is no group.
    std::vector<Shortcut> members(ID<Shortcut> id) const;
    // Every group, in pre-order.
    std::vector<Shortcut> groups() const;
    // The account of every web target that names one, private or not.
    std::unordered_set<ID<Session>> sessionIDsInUse() const;

    // The list that directly holds the id, searched first in the list itself
    // and only then, in list order, inside each group of it; runs body on
    // that list and the shortcut's index in it. False, running nothing,
    // when no list holds the id.
    using ListBody = std::function<void(std::vector<Shortcut>& list, std::int64_t index)>;
    static bool inList(ID<Shortcut> id, std::vector<Shortcut>& list, const ListBody& body);

    // Edits (LibraryMutations.cpp). Each changes the value in place and
    // changes nothing for an id that no shortcut has.

    // Appends the shortcut to the top level and gives its id. Refused, with
    // nothing changed and an absent result, when the shortcut or anything
    // inside it has an id that the tree already holds.
    std::optional<ID<Shortcut>> add(Shortcut shortcut);
    // Replaces, at its place, the shortcut with the same id, members and all.
    void update(Shortcut shortcut);
    // Inserts a copy with fresh ids right after the shortcut, its name
    // followed by " copy"; gives the copy's id.
    std::optional<ID<Shortcut>> duplicate(ID<Shortcut> id);
    // Removes every occurrence of the id, at every depth, with everything
    // inside it.
    void remove(ID<Shortcut> id);
    static void remove(ID<Shortcut> id, std::vector<Shortcut>& from);
    // Reorders the top level as moveOffsets does; a destination below 0
    // counts as 0.
    void moveShortcuts(const std::set<std::size_t>& fromOffsets, std::int64_t toOffset);
    // Inserts the shortcut into the group's members at the position (absent
    // or past the end: the end; below 0: the start). Throws LibraryError,
    // with nothing changed: unknownShortcut, notAGroup, duplicateID (the
    // shortcut or anything inside it has an id the tree holds).
    void addMember(Shortcut shortcut, ID<Shortcut> groupID, std::optional<std::int64_t> position = std::nullopt);
    // Reorders the members of the group as moveShortcuts does the top level.
    void moveMembers(ID<Shortcut> groupID, const std::set<std::size_t>& fromOffsets, std::int64_t toOffset);
    // An app takes the bookmark, a file or folder takes it and keeps its
    // opening app; other kinds do not change.
    void refreshBookmark(ID<Shortcut> id, Bookmark bookmark);
    // Set a web target's option as given (absent clears it); no clamping.
    void setPopoverSize(ID<Shortcut> id, std::optional<ContentSize> size);
    void setWindowSize(ID<Shortcut> id, std::optional<ContentSize> size);
    void setLastVisitedURL(ID<Shortcut> id, std::optional<URL> url);
    // showInMenuBar sets the shortcut's flag whatever its kind; openWith
    // goes to a file or folder; every other change to a web target
    // (URLTarget::apply). Other kinds do not change.
    void apply(const ShortcutChange& change, ID<Shortcut> id);
    // Clears the account from every web target of the tree that names it;
    // the private flag and every other option stay.
    void forget(ID<Session> sessionID);

    // The Manager's outline (LibraryOutline.cpp): one row per shortcut on
    // show, a group's members only while the group is expanded.

    struct OutlineRow {
        ID<Shortcut> id;
        // The group whose members hold the shortcut; absent at the top level.
        std::optional<ID<Shortcut>> parent;
        // 0 at the top level, one more per enclosing group.
        std::int64_t depth = 0;

        OutlineRow(ID<Shortcut> id, std::optional<ID<Shortcut>> parent, std::int64_t depth)
            : id(id), parent(parent), depth(depth) {}
        bool isMember() const { return parent.has_value(); }
        auto hashedFields() const { return std::tie(id, parent, depth); }
        friend bool operator==(const OutlineRow&, const OutlineRow&) = default;
    };

    // Where a shortcut lands: the group (absent: the top level) and the
    // index in its list once the moving shortcut has been taken out.
    struct OutlineDestination {
        std::optional<ID<Shortcut>> parent;
        std::int64_t index = 0;

        OutlineDestination(std::optional<ID<Shortcut>> parent, std::int64_t index) : parent(parent), index(index) {}
        auto hashedFields() const { return std::tie(parent, index); }
        friend bool operator==(const OutlineDestination&, const OutlineDestination&) = default;
    };

    // What a drag of rows moves, and where.
    struct OutlineMove {
        ID<Shortcut> id;
        OutlineDestination destination;
        friend bool operator==(const OutlineMove&, const OutlineMove&) = default;
    };

    // The rows in pre-order, the groups with these ids expanded.
    std::vector<OutlineRow> outline(const std::unordered_set<ID<Shortcut>>& expanded) const;
    // For the rows at the offsets from (into outline(expanded)) dropped
    // before the row offset to (the row count: after the last row): the
    // first dragged shortcut and where it lands; absent when the drop moves
    // nothing or would put a group inside itself. Changes nothing.
    std::optional<OutlineMove> outlineMove(const std::set<std::int64_t>& from, std::int64_t to,
                                           const std::unordered_set<ID<Shortcut>>& expanded) const;
    // Moves the shortcut, everything inside it included, to the destination,
    // the index clamped into the list. Nothing happens when the shortcut is
    // unknown or the destination is no group, the shortcut itself or inside it.
    void move(ID<Shortcut> id, const OutlineDestination& destination);
    // The groups the shortcut may be moved into, in pre-order: every group
    // but its current parent, itself and the groups inside it.
    std::vector<Shortcut> groupsThatCanHold(ID<Shortcut> id) const;
    // Puts a top-level shortcut just before another top-level shortcut (at
    // the end when the other is not at the top level). Nothing happens when
    // the shortcut is not at the top level.
    void moveToPositionOf(ID<Shortcut> id, ID<Shortcut> otherID);

    // Validation and repair (LibraryRepair.cpp) of a library read back from
    // its file, against the accounts that exist.

    // The faults in the order they are met: for each shortcut in pre-order,
    // a repeated id, then an account not among the known ones.
    std::vector<Violation> validate(const std::unordered_set<ID<Session>>& knownSessions) const;
    // Mends what validate finds and gives it: a repeated shortcut is dropped
    // with everything inside it (the first in pre-order stays), an unknown
    // account is cleared. A library without faults is left exactly as it
    // was. The schema version is not touched.
    std::vector<Violation> repair(const std::unordered_set<ID<Session>>& knownSessions);

    auto hashedFields() const { return std::tie(schemaVersion, shortcuts); }
    friend bool operator==(const Library&, const Library&) = default;
};

} // namespace vellquin
