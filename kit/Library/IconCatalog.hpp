#pragma once
// Ready-made icon choices for a shortcut: symbol names sorted into named
// groups, and emoji sorted into named groups, with the symbol search of the
// icon picker. The symbol groups are the eight built-in ones: the system
// category lists they would otherwise come from do not exist on Linux. The
// assistant tools list the same groups.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct IconCatalog {
    struct Group {
        // Shown on the group's chip; also its identity.
        std::string name;
        // The symbol drawn beside the name.
        std::string symbol;
        // Symbol names, or one emoji each, in display order.
        std::vector<std::string> names;

        const std::string& id() const { return name; }
        friend bool operator==(const Group&, const Group&) = default;
    };

    // The symbol groups.
    static const std::vector<Group>& groups();
    // Every symbol name once, in the order all symbols are shown together.
    static const std::vector<std::string>& allNames();
    // The names of the first group so named; allNames() for none or for a
    // name no group has.
    static std::vector<std::string> names(const std::optional<std::string>& inCategory);

    static const std::vector<Group>& emojiGroups();
    // The emoji of the first emoji group so named (none: an empty list); for
    // no name, every emoji once in group order.
    static std::vector<std::string> emoji(const std::optional<std::string>& inCategory);

    // The names that contain the query, trimmed of spaces and tabs and
    // lower-cased; every name for an empty query.
    static std::vector<std::string> matching(std::string_view query, const std::vector<std::string>& names);
    // All symbols in one order: `order` itself unless it is sorted, then
    // group by group, each name once, and last the names of no group.
    static std::vector<std::string> bySubject(const std::vector<std::string>& order, const std::vector<Group>& groups);

    // The built-in symbol groups (143 names, none in two groups).
    static const std::vector<Group>& fallbackGroups();
    // The names of the groups in order, each kept where first met.
    static std::vector<std::string> deduplicated(const std::vector<Group>& groups);
};

} // namespace vellquin
