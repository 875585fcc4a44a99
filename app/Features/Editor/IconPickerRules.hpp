#pragma once
// What the icon picker shows and writes, as pure functions: its tabs, the
// tab it opens on, how its fields are filled from the current icon, the
// letter and picture fields, the symbol search and the typed emoji. Free
// of GTK; IconPickerView draws them.
//
// The kind of what is written comes from the tab the person used, never
// from the text: letters that happen to be a symbol's name stay letters,
// and text chosen on the Emoji tab stays an emoji.

#include "Library/IconOverride.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct IconPickerRules {
    enum class Tab { none, symbol, emoji, letter, image };
    static constexpr std::array<Tab, 5> allTabs{Tab::none, Tab::symbol, Tab::emoji, Tab::letter, Tab::image};

    // "Default", "Symbol", "Emoji", "Letter", "Image": the segment's title
    // and the tab's identity.
    static std::string_view title(Tab tab);
    // The tab of exactly that title (case counts).
    static std::optional<Tab> tab(std::string_view title);

    // The tab that shows the current icon: none, a symbol, a picture, or a
    // text as letters when all of it is ASCII, else as an emoji.
    static Tab startingTab(const std::optional<IconOverride>& icon);
    // The Letter field: an all-ASCII text icon, else empty.
    static std::string seededLetters(const std::optional<IconOverride>& icon);
    // The Image field: a picture's address, else empty.
    static std::string seededAddress(const std::optional<IconOverride>& icon);

    // Every tab but Emoji has a tint row.
    static bool offersTint(Tab tab) { return tab != Tab::emoji; }
    // The tint row offers colours on Symbol and Letter, else "As it comes"
    // and "Monochrome".
    static bool offersColour(Tab tab) { return tab == Tab::symbol || tab == Tab::letter; }

    // What a choice writes: the icon text and the kind it stands for.
    struct Write {
        std::string text;
        std::optional<IconOverride::Kind> kind;
        friend bool operator==(const Write&, const Write&) = default;
    };
    // The Letter field after a change: its first three characters as the
    // person sees them (spaces count, nothing trimmed); the icon text is
    // the same, and empty means no icon.
    static std::string letters(std::string_view typed);
    static Write lettersWrite(std::string_view typed);
    // The Image field after a change: empty when it is blank; the address
    // trimmed of spaces and tabs when it is http or https with a host;
    // otherwise nothing is written and the icon stays.
    static std::optional<Write> addressWrite(std::string_view typed);
    static Write symbolWrite(std::string name) { return {std::move(name), IconOverride::Kind::symbol}; }
    static Write emojiWrite(std::string emoji) { return {std::move(emoji), IconOverride::Kind::emoji}; }
    // "Use It": the shortcut's own icon again.
    static Write noIcon() { return {"", std::nullopt}; }

    // The Symbol tab's cells: the group's names (all for none), filtered by
    // the search.
    static std::vector<std::string> symbols(const std::optional<std::string>& category, std::string_view search);
    // The Emoji tab's typed choice: nothing while the search is empty, else
    // its first three characters.
    static std::optional<std::string> typedEmoji(std::string_view search);
};

} // namespace vellquin
