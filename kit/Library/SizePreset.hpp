#pragma once
// The three named sizes the shortcut editor offers. Never stored: the editor
// finds the preset of a stored size with matchingPreset().

#include "Library/ContentSize.hpp"
#include "Support/RawValue.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

enum class SizePreset { phone, tablet, desktop };

template <>
struct RawValueCases<SizePreset> {
    static constexpr std::string_view typeName = "SizePreset";
    static constexpr std::array<std::pair<SizePreset, std::string_view>, 3> cases{{
        {SizePreset::phone, "phone"},
        {SizePreset::tablet, "tablet"},
        {SizePreset::desktop, "desktop"},
    }};
};

// "Phone", "Tablet", "Desktop".
std::string_view title(SizePreset preset);
ContentSize size(SizePreset preset);
// The title, two spaces and the pixels of the preset's size: "Phone  390 × 760".
std::string label(SizePreset preset);

// Width and height rounded (halves away from zero), joined by " × ".
std::string pixels(const ContentSize& size);
// The preset whose size equals this one exactly, tested phone first.
std::optional<SizePreset> matchingPreset(const ContentSize& size);
// The matching preset's label, else "Custom  " and the pixels.
std::string labelOf(const ContentSize& size);

} // namespace vellquin
