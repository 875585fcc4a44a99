#include "Library/IconTint.hpp"

#include "Library/Target.hpp"

namespace vellquin {

IconTint IconTint::colour(std::string hex) {
    return IconTint(Kind::colour, std::move(hex));
}

IconTint IconTint::monochrome() {
    return IconTint(Kind::monochrome, {});
}

std::optional<std::string> IconTint::hex() const {
    if (kind_ == Kind::colour) return hex_;
    return std::nullopt;
}

bool IconTint::applies(const IconTint& tint, const std::optional<IconOverride>& icon, const Target* target) {
    // A divider's title takes a colour; it has no icon to strip.
    if (target && target->isDivider()) return tint.kind() == Kind::colour;
    if (tint.kind() == Kind::colour) return icon && icon->takesColour();
    // Monochrome matters only for icons that bring colours of their own.
    if (!icon) return true;
    switch (icon->kind()) {
    case IconOverride::Kind::symbol: return false;
    case IconOverride::Kind::emoji: return !icon->takesColour();
    case IconOverride::Kind::image: return true;
    }
    return false;
}

IconTint IconTint::fromJSON(const JSONReader& reader) {
    if (reader.get<Kind>("kind") == Kind::monochrome) return monochrome();
    return colour(reader.get<std::string>("value"));
}

Json IconTint::toJSON() const {
    Json out{{"kind", std::string(rawValue(kind_))}};
    if (kind_ == Kind::colour) out["value"] = hex_;
    return out;
}

} // namespace vellquin
