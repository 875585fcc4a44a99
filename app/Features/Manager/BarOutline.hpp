#pragma once
// The rules of a bar's outline in the Manager, free of GTK: which lines
// show (the tree with its open groups, or the matches of a search), the
// texts of rows and of the delete question, a group's place as the "Move
// to" menu names it, the text a dragged row carries, and which dropped
// addresses may become shortcuts.

#include "Library/Library.hpp"
#include "Support/URL.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellquin::BarOutline {

// One line: its place in the tree and the shortcut it shows, which lives in
// the library the lines were made from.
struct Line {
    Library::OutlineRow row;
    const Shortcut* shortcut;
};

// One pre-order pass over the library. With the search text (spaces and
// tabs trimmed) empty: every top-level shortcut and, under each group whose
// id is in `expanded`, its members, recursively (Library::outline). With a
// text: every shortcut at any depth whose name contains it, case ignored in
// the current locale and accents kept, with its real parent and depth;
// names only, open or closed groups alike.
std::vector<Line> lines(const Library& library, const std::unordered_set<ID<Shortcut>>& expanded,
                        std::string_view search);
// Any text in the search field, even spaces alone, is a search: the fold
// controls hide and nothing can be dragged.
inline bool isSearching(std::string_view search) { return !search.empty(); }

// The name, or the word for its kind when the name is empty.
std::string label(const Shortcut& shortcut);
// "1 item", otherwise "N items".
std::string memberCount(std::size_t count);
// How many shortcuts lie inside the group at every depth.
std::size_t countInside(const Shortcut& group);
// The delete question for a group with members.
std::string deleteTitle(const Shortcut& group);
std::string deleteMessage(std::size_t inside);
// The path of every group of the library, as "Move to" names it: the
// enclosing groups from the top, then the group, by their labels, joined
// with " › ".
std::unordered_map<ID<Shortcut>, std::string> groupPaths(const Library& library);

// A dragged row carries its id as the UUID's text (36 characters, upper
// case); a dropped text is read back in either case, spaces around it
// ignored.
std::string dragText(ID<Shortcut> id);
std::optional<ID<Shortcut>> draggedID(std::string_view text);

// Where a line dragged over another lands: a group's line that can take it
// takes it in its middle half, at the end of its members, and puts it
// before or after itself in its top and bottom quarters; any other line
// puts it before itself in its upper half, after itself in its lower one.
enum class DropZone { before, into, after };
DropZone dropZone(double y, double height, bool takesIn);

// The addresses of a dropped text, one a line (a URI list's comments and
// blank lines left out).
std::vector<URL> droppedAddresses(std::string_view text);
// Whether a dropped address may become a shortcut: files, http and https
// always; javascript:, data:, about: and blob: never (they would run or
// show something in a page's place); any other scheme only when `hasApp`
// finds an installed app for it.
bool acceptsDrop(const URL& url, const std::function<bool(const URL&)>& hasApp);

} // namespace vellquin::BarOutline
