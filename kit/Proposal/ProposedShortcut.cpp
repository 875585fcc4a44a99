/*
 * Builds proposed shortcuts from library shortcuts or from JSON and writes them back. Every path
 * that builds from parts ends in the one constructor that clamps the opacity, so a later direct
 * assignment to the field is the way an unclamped value gets in. Groups nest through the target,
 * which makes flattening, reading and writing recursive.
 */
#include "Proposal/ProposedShortcut.hpp"

#include "Library/TextBounds.hpp"

#include <cmath>

namespace vellquin {

namespace {

// An absent opacity stays absent and is not turned into a number, so "not set" survives the trip;
// a set one is brought into range, as 2.0 becomes 1.0.
std::optional<double> clamped(std::optional<double> opacity) {
    if (!opacity) return std::nullopt;
    return Shortcut::clampedOpacity(*opacity);
}

// For a group G holding A and a group H that holds B, the result is G, A, H, B. Entries are copied
// whole, so G in the list still carries its members. The recursion ends at other kinds because
// their members() is empty.
void flattenInto(const ProposedShortcut& entry, std::vector<ProposedShortcut>& out) {
    out.push_back(entry);
    for (const ProposedShortcut& member : entry.target.members()) flattenInto(member, out);
}

} // namespace

ProposedShortcut::ProposedShortcut(ID<Shortcut> id, std::string name, ProposedTarget target,
                                   std::optional<IconOverride> icon, std::optional<IconTint> iconTint,
                                   std::optional<double> iconOpacity, bool isInMenuBar,
                                   std::optional<Placement> placement)
    : id(id), name(std::move(name)), target(std::move(target)), icon(std::move(icon)), iconTint(std::move(iconTint)),
      iconOpacity(clamped(iconOpacity)), isInMenuBar(isInMenuBar), placement(std::move(placement)) {}

// isChange stays false even though the entry comes from a library shortcut; a caller that means a
// change has to set it.
ProposedShortcut::ProposedShortcut(const Shortcut& shortcut, std::optional<Placement> placement)
    : ProposedShortcut(shortcut.id, shortcut.name, ProposedTarget(shortcut.target), shortcut.icon, shortcut.iconTint,
                       shortcut.iconOpacity, shortcut.isInMenuBar, std::move(placement)) {}

ProposedShortcut ProposedShortcut::portable(const Shortcut& shortcut) {
    ProposedShortcut out(shortcut);
    // The target belongs to the fresh copy, so it can be stripped in place; the library shortcut
    // is not touched.
    out.target = std::move(out.target).portable();
    return out;
}

std::vector<ProposedShortcut> ProposedShortcut::flatten(const ProposedShortcut& entry) {
    std::vector<ProposedShortcut> out;
    flattenInto(entry, out);
    return out;
}

ProposedShortcut ProposedShortcut::fromJSON(const JSONReader& reader) {
    // Refused, not dropped alone: a document or a call that says more than
    // a name or an icon holds is told so.
    TextBounds::checkMember(reader, "name", TextBounds::name);
    TextBounds::checkIcon(reader, "icon");
    auto id = reader.getIfPresent<ID<Shortcut>>("id").value_or(ID<Shortcut>::make());
    auto name = reader.getIfPresent<std::string>("name").value_or(std::string());
    auto target = reader.get<ProposedTarget>("target");
    auto icon = reader.getLenient<IconOverride>("icon");
    auto tint = reader.getLenient<IconTint>("iconTint");
    auto opacity = reader.getLenient<double>("iconOpacity");
    bool inMenuBar = reader.getIfPresent<bool>("isInMenuBar").value_or(true);
    auto placement = reader.getIfPresent<Placement>("placement");
    // Going through the constructor clamps an opacity read from the document. The constructor
    // takes no change flag, so that is set afterwards.
    ProposedShortcut out(id, std::move(name), std::move(target), std::move(icon), std::move(tint), opacity, inMenuBar,
                         std::move(placement));
    out.isChange = reader.getLenient<bool>("change").value_or(false);
    return out;
}

Json ProposedShortcut::toJSON() const {
    Json out{{"id", id.toJSON()}, {"name", name}, {"target", target.toJSON()}, {"isInMenuBar", isInMenuBar}};
    if (icon) out["icon"] = icon->toJSON();
    if (iconTint) out["iconTint"] = iconTint->toJSON();
    // An opacity assigned unchecked may not be finite; JSON has no form for it.
    if (iconOpacity) out["iconOpacity"] = std::isfinite(*iconOpacity) ? *iconOpacity : Shortcut::clampedOpacity(*iconOpacity);
    if (placement) out["placement"] = placement->toJSON();
    if (isChange) out["change"] = true;
    return out;
}

} // namespace vellquin
