#pragma once
// A document's shape of one shortcut: the library shortcut's seven fields,
// with the target as a document carries it, plus where on the bar it goes.
// The read tools show library shortcuts in this shape too.

#include "Library/IconOverride.hpp"
#include "Library/IconTint.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/Placement.hpp"
#include "Proposal/ProposedTarget.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellquin {

struct ProposedShortcut {
    // Ids the destination bar already holds are changes, others new entries.
    ID<Shortcut> id;
    std::string name;
    ProposedTarget target;
    std::optional<IconOverride> icon;
    std::optional<IconTint> iconTint;
    // Within 0.05 to 1.0 when set by a constructor or read.
    std::optional<double> iconOpacity;
    bool isInMenuBar = true;
    // Only top-level entries' placements count.
    std::optional<Placement> placement;
    // Made from a shortcut the library held: a change of it, never an
    // addition. When the shortcut has gone meanwhile the entry is refused,
    // so applying cannot bring back what the person deleted.
    bool isChange = false;

    // Every field as given except the opacity, which is clamped.
    ProposedShortcut(ID<Shortcut> id, std::string name, ProposedTarget target,
                     std::optional<IconOverride> icon = std::nullopt, std::optional<IconTint> iconTint = std::nullopt,
                     std::optional<double> iconOpacity = std::nullopt, bool isInMenuBar = true,
                     std::optional<Placement> placement = std::nullopt);
    // The document shape of a library shortcut, with the placement given.
    explicit ProposedShortcut(const Shortcut& shortcut, std::optional<Placement> placement = std::nullopt);
    // The document shape of a library shortcut, without a placement, its
    // target made portable (ProposedTarget::portable) at every depth.
    static ProposedShortcut portable(const Shortcut& shortcut);
    // Appends the bytes JSONWriter::appendPretty writes for
    // portable(shortcut).toJSON() standing `depth` levels deep, making
    // neither the copy nor the tree: answers list thousands of shortcuts.
    static void appendPortableJSON(std::string& out, const Shortcut& shortcut, int depth);

    bool isDivider() const { return target.isDivider(); }

    // The entry, then each group member's flattening in order (pre-order).
    static std::vector<ProposedShortcut> flatten(const ProposedShortcut& entry);

    // Only the target is required: an entry without "id" gets a fresh id on
    // every read, one without "name" the empty name; a bad icon, tint or
    // opacity is dropped alone. "change" is written only when true.
    static ProposedShortcut fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(id, name, target, icon, iconTint, iconOpacity, isInMenuBar, placement, isChange); }
    friend bool operator==(const ProposedShortcut&, const ProposedShortcut&) = default;
};

} // namespace vellquin
