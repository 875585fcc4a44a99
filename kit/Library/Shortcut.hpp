#pragma once
// One entry of a bar's tree: something to open, a group of further
// shortcuts, or a divider, with the icon choices the person made for it.

#include "Library/ID.hpp"
#include "Library/IconOverride.hpp"
#include "Library/IconTint.hpp"
#include "Library/Target.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vellquin {

struct Shortcut {
    ID<Shortcut> id;
    std::string name;
    Target target;
    // Absent: the target's own icon.
    std::optional<IconOverride> icon;
    std::optional<IconTint> iconTint;
    // Within 0.05 to 1.0 when set by the constructor or read from JSON;
    // assigning it directly stores the value unchecked.
    std::optional<double> iconOpacity;
    // Whether a top-level shortcut gets its own item in the tray.
    bool isInMenuBar = true;
    // The stored object's other keys (a newer version's), an object or
    // null, written back beside this build's own.
    Json unknownKeys;

    static constexpr double minimumOpacity = 0.05;
    static constexpr double maximumOpacity = 1.0;

    // Stores every field as given except the opacity, which is clamped.
    Shortcut(ID<Shortcut> id, std::string name, Target target, std::optional<IconOverride> icon = std::nullopt,
             std::optional<IconTint> iconTint = std::nullopt, std::optional<double> iconOpacity = std::nullopt,
             bool isInMenuBar = true);

    // A divider with a fresh id, the name as given, shown in the tray.
    static Shortcut divider(std::string name);

    // Into 0.05 to 1.0: NaN and negative infinity give 0.05, positive
    // infinity 1.0.
    static double clampedOpacity(double value);

    // The same shortcut under a fresh id; a group's members are copied the
    // same way, so nothing in the copy shares an id with the source.
    Shortcut copy() const;

    bool isGroup() const { return target.isGroup(); }
    bool isDivider() const { return target.isDivider(); }
    // A divider's name without surrounding spaces and tabs, absent when
    // nothing is left; absent for every other shortcut.
    std::optional<std::string> dividerTitle() const;

    // The one rule for names: spaces and tabs around a name do not count,
    // line breaks do. A blank name is nothing but spaces and tabs.
    static std::string trimmedName(std::string_view name);
    static bool isBlankName(std::string_view name) { return trimmedName(name).empty(); }

    static Shortcut fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(id, name, target, icon, iconTint, iconOpacity, isInMenuBar); }
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

} // namespace vellquin
