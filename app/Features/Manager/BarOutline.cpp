/*
 * Flattens the tree of shortcuts into the lines and texts an outline shows, and reads dropped text
 * back. The walks over the tree are recursive and go down through a shortcut's group target,
 * taking a group before its members. Nothing is kept between calls, so a result reflects the
 * library only as it was at that moment. Dropped text can be read as one shortcut's id or split
 * into addresses, which acceptsDrop then judges by scheme.
 */
#include "Features/Manager/BarOutline.hpp"

#include "Support/Unicode.hpp"
#include "Support/UUID.hpp"


namespace vellquin::BarOutline {

namespace {

void outlineLines(const std::vector<Shortcut>& list, std::optional<ID<Shortcut>> parent, std::int64_t depth,
                  const std::unordered_set<ID<Shortcut>>& expanded, std::vector<Line>& out) {
    for (const Shortcut& shortcut : list) {
        // The line points at the element itself, not at a copy, so the list must not be changed or
        // freed while the lines are in use.
        out.push_back({Library::OutlineRow(shortcut.id, parent, depth), &shortcut});
        const GroupTarget* group = shortcut.target.groupTarget();
        // A closed group hides its whole subtree: an open group inside it is not reached, even
        // though its own id is in `expanded`.
        if (group && expanded.count(shortcut.id)) outlineLines(group->members, shortcut.id, depth + 1, expanded, out);
    }
}

void matchingLines(const std::vector<Shortcut>& list, std::optional<ID<Shortcut>> parent, std::int64_t depth,
                   Unicode::LocalizedSearch& search, std::vector<Line>& out) {
    for (const Shortcut& shortcut : list) {
        // The stored name is tested, not label(), so an unnamed shortcut is not found by the word
        // for its kind.
        if (search.foundIn(shortcut.name)) out.push_back({Library::OutlineRow(shortcut.id, parent, depth), &shortcut});
        if (const GroupTarget* group = shortcut.target.groupTarget()) {
            matchingLines(group->members, shortcut.id, depth + 1, search, out);
        }
    }
}

// A nested group counts as one item and adds what it holds: three members, one of them a group of
// two, give 3 + 2 = 5.
std::size_t countMembers(const std::vector<Shortcut>& members) {
    std::size_t count = members.size();
    for (const Shortcut& member : members) {
        if (const GroupTarget* group = member.target.groupTarget()) count += countMembers(group->members);
    }
    return count;
}

void collectPaths(const std::vector<Shortcut>& list, const std::string& above,
                  std::unordered_map<ID<Shortcut>, std::string>& out) {
    for (const Shortcut& shortcut : list) {
        const GroupTarget* group = shortcut.target.groupTarget();
        if (!group) continue;
        std::string path = above;
        if (!path.empty()) path += " \u203A ";
        path += label(shortcut);
        // The first one met counts, as in every walk of the tree.
        out.emplace(shortcut.id, path);
        collectPaths(group->members, path, out);
    }
}

std::string quoted(const std::string& text) {
    std::string out = "\u201C";
    out += text;
    out += "\u201D";
    return out;
}

} // namespace

std::vector<Line> lines(const Library& library, const std::unordered_set<ID<Shortcut>>& expanded,
                        std::string_view search) {
    std::vector<Line> out;
    const std::string needle = Unicode::trimWhitespace(search);
    if (needle.empty()) {
        outlineLines(library.shortcuts, std::nullopt, 0, expanded, out);
    } else {
        Unicode::LocalizedSearch matcher(needle);
        matchingLines(library.shortcuts, std::nullopt, 0, matcher, out);
    }
    return out;
}

std::string label(const Shortcut& shortcut) {
    return shortcut.name.empty() ? std::string(title(shortcut.target.kind())) : shortcut.name;
}

std::string memberCount(std::size_t count) {
    if (count == 1) return "1 item";
    std::string out = std::to_string(count);
    out += " items";
    return out;
}

std::size_t countInside(const Shortcut& group) {
    const GroupTarget* target = group.target.groupTarget();
    return target ? countMembers(target->members) : 0;
}

std::string deleteTitle(const Shortcut& group) {
    std::string out = "Delete ";
    out += quoted(label(group));
    out += "?";
    return out;
}

std::string deleteMessage(std::size_t inside) {
    if (inside == 1) return "The item inside it goes too.";
    std::string out = "The ";
    out += std::to_string(inside);
    out += " items inside it go too.";
    return out;
}

std::unordered_map<ID<Shortcut>, std::string> groupPaths(const Library& library) {
    std::unordered_map<ID<Shortcut>, std::string> out;
    collectPaths(library.shortcuts, "", out);
    return out;
}

std::string dragText(ID<Shortcut> id) { return id.uuid.text(); }

// Only the form of the text is checked here, so the id returned may belong to no shortcut in the
// library; the caller has to look it up.
std::optional<ID<Shortcut>> draggedID(std::string_view text) {
    std::optional<UUID> uuid = UUID::parse(Unicode::trimWhitespaceAndNewlines(text));
    if (!uuid) return std::nullopt;
    return ID<Shortcut>(*uuid);
}

std::vector<URL> droppedAddresses(std::string_view text) {
    std::vector<URL> out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string line = Unicode::trimWhitespaceAndNewlines(text.substr(0, end));
        // Moves on before the `continue` below, so a skipped line is not read again without end.
        // With no newline left the rest becomes empty and the loop stops.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<URL> url = URL::parse(line); url && url->scheme()) out.push_back(*url);
    }
    return out;
}

bool acceptsDrop(const URL& url, const std::function<bool(const URL&)>& hasApp) {
    const std::optional<std::string> scheme = url.schemeLowercased();
    if (!scheme) return false;
    if (*scheme == "http" || *scheme == "https" || *scheme == "file") return true;
    // Refused before `hasApp` is asked, so an installed app that handles one of these schemes
    // cannot let it in.
    if (*scheme == "javascript" || *scheme == "data" || *scheme == "about" || *scheme == "blob") return false;
    return hasApp && hasApp(url);
}

// `y` is measured from the line's top. With a height of 40 and `takesIn`, 9 gives before, 10 to 30
// give into and 31 gives after; without it, 20 still gives before and 21 gives after.
DropZone dropZone(double y, double height, bool takesIn) {
    if (!takesIn) return y > height / 2.0 ? DropZone::after : DropZone::before;
    if (y < height / 4.0) return DropZone::before;
    if (y > height * 3.0 / 4.0) return DropZone::after;
    return DropZone::into;
}

} // namespace vellquin::BarOutline
