// The icon picker's rules as tables: its tabs, the tab and fields an icon
// opens with, the letter and picture fields, the symbol search and the
// typed emoji.
#include "Features/Editor/IconPickerRules.hpp"

#include "Library/IconCatalog.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

using Tab = IconPickerRules::Tab;
using Write = IconPickerRules::Write;

// The registry lookup decides whether a word is a symbol name. Rows that need such a word kept as
// letters build it with IconOverride::emoji instead of going through here.
std::optional<IconOverride> parsedIcon(const std::string& text) {
    return IconOverride::parse(text, &SymbolRegistry::contains);
}

// Title and tab convert both ways, and the match is exact: other case, a leading space or an empty
// text gives no tab. "None" fails as well, because the title of Tab::none is "Default".
TEST(IconPickerRulesTest, TabsAreMadeOnlyFromTheirExactTitles) {
    std::vector<std::string> titles;
    for (Tab tab : IconPickerRules::allTabs) {
        titles.emplace_back(IconPickerRules::title(tab));
        EXPECT_EQ(IconPickerRules::tab(IconPickerRules::title(tab)), tab);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Default", "Symbol", "Emoji", "Letter", "Image"}));
    for (const char* text : {"default", "SYMBOL", " Emoji", "", "None"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IconPickerRules::tab(text), std::nullopt);
    }
}

// Letters and emoji are stored as the same kind, so the tab is told from the text: "AB" opens
// Letter, while "🚀" and "é" open Emoji. The letters and address fields are filled just for their
// own tab and stay empty on the others.
TEST(IconPickerRulesTest, TheTabAndFieldsEachStoredIconOpensWith) {
    struct Row {
        const char* name;
        std::optional<IconOverride> icon;
        Tab tab;
        const char* letters;
        const char* address;
    };
    const Row rows[] = {
        {"no icon", std::nullopt, Tab::none, "", ""},
        {"spaces only parse to no icon", parsedIcon("   "), Tab::none, "", ""},
        {"a symbol", parsedIcon("star.fill"), Tab::symbol, "", ""},
        {"letters", parsedIcon("AB"), Tab::letter, "AB", ""},
        {"spaces around letters are not shown", parsedIcon("  AB "), Tab::letter, "AB", ""},
        {"letters stored longer than three", IconOverride::emoji("ABCD"), Tab::letter, "ABC", ""},
        {"letters a symbol is named after, stored as letters", IconOverride::emoji("car"), Tab::letter, "car", ""},
        {"an emoji", parsedIcon("🚀"), Tab::emoji, "", ""},
        {"a letter beyond ASCII counts as an emoji", parsedIcon("é"), Tab::emoji, "", ""},
        {"a picture", parsedIcon("https://example.com/a.png"), Tab::image, "", "https://example.com/a.png"},
        {"a picture with a capital scheme", parsedIcon("HTTPS://example.com/a.png"), Tab::image, "",
         "HTTPS://example.com/a.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IconPickerRules::startingTab(row.icon), row.tab);
        // The seeded text is compared after letters() has run on it, so the stored "ABCD" is
        // expected as "ABC".
        EXPECT_EQ(IconPickerRules::letters(IconPickerRules::seededLetters(row.icon)), row.letters);
        EXPECT_EQ(IconPickerRules::seededAddress(row.icon), row.address);
    }
}

// The limit counts characters as a reader sees them, not bytes or code points. The thumb with its
// skin tone is two code points but one character, so "👍🏽AB!" keeps the thumb, A and B; the joined
// family also counts as one. Spaces count and are not trimmed, which makes " a b" into " a ".
// "car" is written as letters even though a symbol has that name.
TEST(IconPickerRulesTest, TheLetterFieldKeepsThreeCharactersAsLetters) {
    struct Row {
        const char* typed;
        Write write;
    };
    const Row rows[] = {
        {"ABCD", {"ABC", IconOverride::Kind::emoji}},
        {"car", {"car", IconOverride::Kind::emoji}},
        {" a b", {" a ", IconOverride::Kind::emoji}},
        {"👍🏽AB!", {"👍🏽AB", IconOverride::Kind::emoji}},
        {"👩‍👩‍👧", {"👩‍👩‍👧", IconOverride::Kind::emoji}},
        {"", IconPickerRules::noIcon()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(IconPickerRules::lettersWrite(row.typed), row.write);
    }
}

// There are three outcomes. No value means the text is not a usable address and nothing is to be
// written; noIcon() clears the icon, as empty or blank text does; a Write stores the picture.
// Outer spaces are dropped, but the case of the address is kept as typed.
TEST(IconPickerRulesTest, TheImageFieldWritesOnlyWebPicturesOrNothing) {
    struct Row {
        const char* typed;
        std::optional<Write> write;
    };
    const Row rows[] = {
        {"", IconPickerRules::noIcon()},
        {" \t", IconPickerRules::noIcon()},
        {"h", std::nullopt},
        {"http", std::nullopt},
        {"https://", std::nullopt},
        {"ftp://x/a.png", std::nullopt},
        {"file:///home/a.png", std::nullopt},
        {"httpx://example.com/a.png", std::nullopt},
        // Beginnings of an address are not yet one.
        {"https://e", std::nullopt},
        {"https://example.", std::nullopt},
        {"https://localhost/a.png", Write{"https://localhost/a.png", IconOverride::Kind::image}},
        {"http://127.0.0.1:8080/a.png", Write{"http://127.0.0.1:8080/a.png", IconOverride::Kind::image}},
        {"https://example.com/a.png", Write{"https://example.com/a.png", IconOverride::Kind::image}},
        {"HTTP://Example.com/A.png", Write{"HTTP://Example.com/A.png", IconOverride::Kind::image}},
        {"  https://example.com/a.png\t", Write{"https://example.com/a.png", IconOverride::Kind::image}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(IconPickerRules::addressWrite(row.typed), row.write);
    }
}

TEST(IconPickerRulesTest, SymbolSearchAndTypedEmoji) {
    // The search ignores case and outer spaces and matches inside a name, so "wand.and.stars" is
    // found. It also comes before "star", so an exact match is not moved to the front.
    EXPECT_EQ(IconPickerRules::symbols(std::nullopt, "  STAR "),
              (std::vector<std::string>{"wand.and.stars", "star", "star.fill"}));
    EXPECT_TRUE(IconPickerRules::symbols(std::nullopt, "xyz").empty());
    // With no group and no query the result is the whole catalogue, so this number has to change
    // whenever a symbol is added or removed.
    EXPECT_EQ(IconPickerRules::symbols(std::nullopt, "").size(), 143u);
    const IconCatalog::Group& first = IconCatalog::groups().front();
    // A group with no query gives its names in the group's own order.
    EXPECT_EQ(IconPickerRules::symbols(first.name, ""), first.names);

    // Any text will do, not just emoji, and it is cut to three characters with spaces counted: "a
    // bcd" becomes "a b". A flag is a pair of code points, so four flags are cut to three whole
    // ones and never through the middle of a pair.
    EXPECT_EQ(IconPickerRules::typedEmoji(""), std::nullopt);
    EXPECT_EQ(IconPickerRules::typedEmoji("ab"), "ab");
    EXPECT_EQ(IconPickerRules::typedEmoji("a bcd"), "a b");
    EXPECT_EQ(IconPickerRules::typedEmoji("🇫🇷🇩🇪🇮🇹🇪🇸"), "🇫🇷🇩🇪🇮🇹");
}

// Colours are a part of the tint row, so no tab has them without it. Default and Image offer the
// row without colours.
TEST(IconPickerRulesTest, TintRowOnEveryTabButEmojiWithColoursOnSymbolAndLetter) {
    struct Row {
        Tab tab;
        bool tint;
        bool colour;
    };
    const Row rows[] = {
        {Tab::none, true, false},  {Tab::symbol, true, true}, {Tab::emoji, false, false},
        {Tab::letter, true, true}, {Tab::image, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(IconPickerRules::title(row.tab)));
        EXPECT_EQ(IconPickerRules::offersTint(row.tab), row.tint);
        EXPECT_EQ(IconPickerRules::offersColour(row.tab), row.colour);
    }
}

} // namespace
} // namespace vellquin::testing
