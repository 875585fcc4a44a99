/*
 * Turns the current icon into a tab and field texts, and turns what is typed or pressed back into
 * a Write, keeping no state. Letters and emoji share the kind `emoji`; on the way back in, only
 * whether the text is all ASCII tells them apart. A Write with empty text and no kind means the
 * shortcut has no icon of its own.
 */
#include "Features/Editor/IconPickerRules.hpp"

#include "Library/IconCatalog.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>

namespace vellquin {

namespace {

bool pickerTextIsASCII(std::string_view text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // the test. Empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

bool isTextIcon(const std::optional<IconOverride>& icon) {
    return icon && icon->kind() == IconOverride::Kind::emoji;
}

} // namespace

std::string_view IconPickerRules::title(Tab tab) {
    switch (tab) {
    case Tab::none: return "Default";
    case Tab::symbol: return "Symbol";
    case Tab::emoji: return "Emoji";
    case Tab::letter: return "Letter";
    case Tab::image: return "Image";
    }
    return "Default";
}

std::optional<IconPickerRules::Tab> IconPickerRules::tab(std::string_view text) {
    for (Tab tab : allTabs) {
        if (title(tab) == text) return tab;
    }
    return std::nullopt;
}

IconPickerRules::Tab IconPickerRules::startingTab(const std::optional<IconOverride>& icon) {
    if (!icon) return Tab::none;
    switch (icon->kind()) {
    case IconOverride::Kind::symbol: return Tab::symbol;
    case IconOverride::Kind::image: return Tab::image;
    case IconOverride::Kind::emoji: return pickerTextIsASCII(icon->text()) ? Tab::letter : Tab::emoji;
    }
    return Tab::none;
}

std::string IconPickerRules::seededLetters(const std::optional<IconOverride>& icon) {
    if (!isTextIcon(icon) || !pickerTextIsASCII(icon->text())) return {};
    return icon->text();
}

std::string IconPickerRules::seededAddress(const std::optional<IconOverride>& icon) {
    if (!icon || !icon->imageURL()) return {};
    return icon->imageURL()->text();
}

std::string IconPickerRules::letters(std::string_view typed) {
    return Unicode::prefix(typed, IconOverride::textLimit);
}

IconPickerRules::Write IconPickerRules::lettersWrite(std::string_view typed) {
    std::string text = letters(typed);
    if (text.empty()) return noIcon();
    return {std::move(text), IconOverride::Kind::emoji};
}

std::optional<IconPickerRules::Write> IconPickerRules::addressWrite(std::string_view typed) {
    std::string trimmed = Unicode::trimWhitespace(typed);
    if (trimmed.empty()) return noIcon();
    // Only what parsing reads back as a picture: http or https with a host.
    std::optional<IconOverride> icon = IconOverride::parse(trimmed, {});
    if (!icon || icon->kind() != IconOverride::Kind::image) return std::nullopt;
    // A complete address only: its host has a dot inside (or is the
    // machine's own, or an IPv6 one), so a beginning such as "https://e" is never fetched.
    const std::string host = icon->imageURL() ? icon->imageURL()->host().value_or("") : "";
    const std::size_t dot = host.find('.');
    // Traced by host: "e" has no dot and is refused, "example." ends in its dot and is refused,
    // ".com" has its dot at 0 and is refused, "example.co" passes. back() is reached only after a
    // dot was found, so the host is not empty there.
    const bool complete = host == "localhost" || host.find(':') != std::string::npos ||
                          (dot != std::string::npos && dot > 0 && host.back() != '.');
    if (!complete) return std::nullopt;
    return Write{std::move(trimmed), IconOverride::Kind::image};
}

std::vector<std::string> IconPickerRules::symbols(const std::optional<std::string>& category, std::string_view search) {
    return IconCatalog::matching(search, IconCatalog::names(category));
}

std::optional<std::string> IconPickerRules::typedEmoji(std::string_view search) {
    if (search.empty()) return std::nullopt;
    // The cut is the one the letters get. Nothing here checks that the characters are emoji, so
    // the start of a typed word can be chosen too.
    return Unicode::prefix(search, IconOverride::textLimit);
}

} // namespace vellquin
