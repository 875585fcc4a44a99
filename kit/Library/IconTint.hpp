#pragma once
// A tint for a shortcut's icon: a colour for a symbol or letters, or
// monochrome to take the colours out of an icon that brings its own.

#include "Library/IconOverride.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/RawValue.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vellquin {

class Target;

class IconTint {
public:
    // Its raw values are the "kind" texts of the JSON form.
    enum class Kind { colour, monochrome };

    // The text is kept as given ("#RRGGBB" as the app writes it), unchecked.
    static IconTint colour(std::string hex);
    static IconTint monochrome();

    Kind kind() const { return kind_; }
    // The colour text; absent for monochrome.
    std::optional<std::string> hex() const;

    // Whether the tint has any effect on this icon (absent: the target's
    // own) of this target (nullptr: none given).
    static bool applies(const IconTint& tint, const std::optional<IconOverride>& icon, const Target* target);

    static IconTint fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::make_tuple(kind(), hex()); }
    friend bool operator==(const IconTint&, const IconTint&) = default;

private:
    IconTint(Kind kind, std::string hex) : kind_(kind), hex_(std::move(hex)) {}
    Kind kind_;
    std::string hex_;
};

template <>
struct RawValueCases<IconTint::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<std::pair<IconTint::Kind, std::string_view>, 2> cases{{
        {IconTint::Kind::colour, "colour"},
        {IconTint::Kind::monochrome, "monochrome"},
    }};
};

} // namespace vellquin
