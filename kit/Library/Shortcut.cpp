/*
 * Builds, copies, names and serializes shortcuts. The constructor limits the opacity, and reading
 * from JSON goes through it, so a stored value outside the range is corrected on load. Keys that
 * are not read travel with a copy as well as with the written JSON.
 */
#include "Library/Shortcut.hpp"

#include "Support/Unicode.hpp"
#include "Support/UnknownKeys.hpp"

#include <cmath>

namespace vellquin {

// An absent opacity stays absent instead of becoming a default; 1.7 is stored as 1.0 and 0 as
// 0.05.
Shortcut::Shortcut(ID<Shortcut> id, std::string name, Target target, std::optional<IconOverride> icon,
                   std::optional<IconTint> iconTint, std::optional<double> iconOpacity, bool isInMenuBar)
    : id(id), name(std::move(name)), target(std::move(target)), icon(std::move(icon)), iconTint(std::move(iconTint)),
      iconOpacity(iconOpacity ? std::optional<double>(clampedOpacity(*iconOpacity)) : std::nullopt),
      isInMenuBar(isInMenuBar) {}

Shortcut Shortcut::divider(std::string name) {
    return Shortcut(ID<Shortcut>::make(), std::move(name), Target::divider());
}

Shortcut Shortcut::copy() const {
    Shortcut out = *this;
    out.id = ID<Shortcut>::make();
    // The members arrive with their old ids, so each is replaced by its own copy, which renews
    // nested groups the same way.
    if (GroupTarget* group = out.target.groupTarget()) {
        for (Shortcut& member : group->members) member = member.copy();
    }
    return out;
}

double Shortcut::clampedOpacity(double value) {
    // NaN has to be caught here, as the comparisons below would hand it back unchanged.
    if (std::isnan(value)) return minimumOpacity;
    return std::min(std::max(value, minimumOpacity), maximumOpacity);
}

std::string Shortcut::trimmedName(std::string_view name) {
    return Unicode::trimWhitespace(name);
}

std::optional<std::string> Shortcut::dividerTitle() const {
    if (!isDivider()) return std::nullopt;
    std::string title = trimmedName(name);
    // A name of two spaces trims to nothing and counts as no title, just like an empty one.
    if (title.empty()) return std::nullopt;
    return title;
}

Shortcut Shortcut::fromJSON(const JSONReader& reader) {
    auto id = reader.get<ID<Shortcut>>("id");
    auto name = reader.get<std::string>("name");
    auto target = reader.get<Target>("target");
    // The icon choices are lenient: one that does not read is dropped alone.
    auto icon = reader.getLenient<IconOverride>("icon");
    auto tint = reader.getLenient<IconTint>("iconTint");
    auto opacity = reader.getLenient<double>("iconOpacity");
    // Without this key the shortcut reads as shown, matching the constructor's default.
    bool inMenuBar = reader.getIfPresent<bool>("isInMenuBar").value_or(true);
    Shortcut shortcut(id, std::move(name), std::move(target), std::move(icon), std::move(tint), opacity, inMenuBar);
    // The list has to name the same keys as the reads above: one left out would also be kept as
    // unknown.
    shortcut.unknownKeys = UnknownKeys::of(reader, {"id", "name", "target", "icon", "iconTint", "iconOpacity", "isInMenuBar"});
    return shortcut;
}

Json Shortcut::toJSON() const {
    Json out{{"id", id.toJSON()}, {"name", name}, {"target", target.toJSON()}, {"isInMenuBar", isInMenuBar}};
    // Absent icon choices get no key, so they read back as absent.
    if (icon) out["icon"] = icon->toJSON();
    if (iconTint) out["iconTint"] = iconTint->toJSON();
    if (iconOpacity) {
        // JSON has no form for a number that is not finite; writing one would
        // lose the whole file, so it is written as the clamp gives it.
        out["iconOpacity"] = std::isfinite(*iconOpacity) ? *iconOpacity : clampedOpacity(*iconOpacity);
    }
    UnknownKeys::addTo(out, unknownKeys);
    return out;
}

} // namespace vellquin
