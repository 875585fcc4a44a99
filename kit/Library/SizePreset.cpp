/*
 * Names and sizes the presets and finds the preset behind a given size. Labels are built from the
 * same size table that matching uses, so a changed preset size alters both together.
 */
#include "Library/SizePreset.hpp"

#include "Support/NumberText.hpp"

namespace vellquin {

std::string_view title(SizePreset preset) {
    switch (preset) {
    case SizePreset::phone: return "Phone";
    case SizePreset::tablet: return "Tablet";
    case SizePreset::desktop: return "Desktop";
    }
    return {};
}

ContentSize size(SizePreset preset) {
    switch (preset) {
    case SizePreset::phone: return {390, 760};
    case SizePreset::tablet: return {820, 900};
    case SizePreset::desktop: return {1200, 800};
    }
    return {};
}

std::string label(SizePreset preset) {
    return std::string(title(preset)) + "  " + pixels(size(preset));
}

std::string pixels(const ContentSize& size) {
    return NumberText::rounded(size.width) + " × " + NumberText::rounded(size.height);
}

std::optional<SizePreset> matchingPreset(const ContentSize& size) {
    // The parameter hides the function of the same name, hence the qualified call. Equality is
    // exact, so 390.4 by 760 finds no preset although its pixels read 390 × 760.
    for (SizePreset preset : allCases<SizePreset>())
        if (vellquin::size(preset) == size) return preset;
    return std::nullopt;
}

std::string labelOf(const ContentSize& size) {
    if (auto preset = matchingPreset(size)) return label(*preset);
    return "Custom  " + pixels(size);
}

} // namespace vellquin
