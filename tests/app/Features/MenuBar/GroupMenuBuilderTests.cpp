// The menu of a group: members with pictures, nested groups, dividers, the
// digit keys on the first nine members that open something, the edit row,
// and what choosing a row calls.

#include "Features/MenuBar/DividerMenuItem.hpp"
#include "Features/MenuBar/GroupMenuBuilder.hpp"

#include "MenuRowsText.hpp"
#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

// Every shortcut has a picture except those named "bare".
std::vector<std::uint8_t> pictureOf(const Shortcut& shortcut) {
    // An empty result means no picture: the row still stands, without the image mark.
    if (shortcut.name == "bare") return {};
    // One byte is enough, because the rows' text only marks that a picture is there.
    return {0x89};
}

struct GroupMenuTest : ::testing::Test {
    // The edit callback is given only an id and looks the name up in the library, which it holds
    // by reference. Rows that will be chosen must therefore not outlive that library; a temporary
    // one is fine where the rows are only turned into text in the same expression.
    std::vector<ShortcutMenu::Row> menu(const Shortcut& group, const Library& library) {
        return GroupMenuBuilder::menu(
            group, library, pictureOf, [this](const Shortcut& s) { calls.push_back("open " + s.name); },
            [this, &library](ID<Shortcut> id) { calls.push_back("edit " + library.find(id)->name); });
    }
    std::vector<std::string> calls;
};

TEST_F(GroupMenuTest, TwelvePagesGetTheDigitsOneToNine) {
    std::vector<Shortcut> pages;
    // Twelve is three more than there are digits, so the last three rows must come without a key
    // but still be listed.
    for (int i = 1; i <= 12; ++i) pages.push_back(webShortcut("page" + std::to_string(i)));
    Shortcut group = groupShortcut("A group whose name is longer than thirty characters", pages);
    Library library(1, {group});
    EXPECT_EQ(text(menu(group, library)),
              "page1 [img] [1]\n"
              "page2 [img] [2]\n"
              "page3 [img] [3]\n"
              "page4 [img] [4]\n"
              "page5 [img] [5]\n"
              "page6 [img] [6]\n"
              "page7 [img] [7]\n"
              "page8 [img] [8]\n"
              "page9 [img] [9]\n"
              "page10 [img]\n"
              "page11 [img]\n"
              "page12 [img]\n"
              "—\n"
              // The name is shortened with its own "…" before the row's.
              "Edit A group whose name is longer……\n");
}

TEST_F(GroupMenuTest, NestedGroupsDividersAndKeys) {
    // The inner group is followed by further members, to show that it takes no digit from them:
    // Terminal gets 1, and "bare" after the group gets 2.
    Shortcut inner = groupShortcut("Inner", {appShortcut("Deep"), groupShortcut("Innermost", {})});
    Shortcut heading = Shortcut::divider("  Tools ");
    Shortcut line = Shortcut::divider("");
    Shortcut group = groupShortcut("Work", {heading, appShortcut("Terminal"), inner, line, appShortcut("bare"),
                                            appShortcut("Editor")});
    Library library(1, {appShortcut("Top"), group});
    // Numbering starts again in each group, so Deep has 1 as Terminal does. The heading is
    // trimmed, and the empty innermost group still has its edit row, so it can be filled from
    // there.
    EXPECT_EQ(text(menu(group, library)),
              "# Tools\n"
              "Terminal [img] [1]\n"
              "Inner > [img]\n"
              "  Deep [img] [1]\n"
              "  Innermost > [img]\n"
              "    No shortcuts yet (disabled)\n"
              "    —\n"
              "    Edit Innermost…\n"
              "  —\n"
              "  Edit Inner…\n"
              "—\n"
              "bare [2]\n"
              "Editor [img] [3]\n"
              "—\n"
              "Edit Work…\n");
}

TEST_F(GroupMenuTest, RowsOpenMembersAndEditTheirGroup) {
    Shortcut inner = groupShortcut("Inner", {appShortcut("Deep")});
    Shortcut group = groupShortcut("Work", {appShortcut("Terminal"), inner});
    Library library(1, {group});
    // The library is a named variable here because the edit rows look their group up in it when
    // they are chosen below.
    const std::vector<ShortcutMenu::Row> rows = menu(group, library);
    choose(rows, {"Terminal"});
    choose(rows, {"Inner", "Deep"});
    // Each level's edit row must pass the id of its own group, not that of the group at the top.
    choose(rows, {"Inner", "Edit Inner…"});
    choose(rows, {"Edit Work…"});
    EXPECT_EQ(calls, (std::vector<std::string>{"open Terminal", "open Deep", "edit Inner", "edit Work"}));
}

TEST_F(GroupMenuTest, AnEmptyGroupAndMissingCallbacks) {
    Shortcut group = groupShortcut("Empty", {});
    EXPECT_EQ(text(menu(group, Library(1, {group}))), "No shortcuts yet (disabled)\n—\nEdit Empty…\n");

    // Without pictures, open or edit the rows still stand and do nothing.
    Shortcut full = groupShortcut("Full", {appShortcut("A")});
    // All three functions are empty, so choosing the rows below must not call them; an empty
    // std::function would throw.
    const std::vector<ShortcutMenu::Row> rows = GroupMenuBuilder::menu(full, Library(1, {full}), {}, {}, {});
    EXPECT_EQ(text(rows), "A [1]\n—\nEdit Full…\n");
    choose(rows, {"A"});
    choose(rows, {"Edit Full…"});
}

TEST_F(GroupMenuTest, AGroupHoldingItsOwnIDDoesNotRecurse) {
    // Only an unrepaired file can hold this: a member with its group's id.
    Shortcut group = groupShortcut("Loop", {appShortcut("A")});
    // The copy is made before it is added, so the tree itself is finite and only the id repeats.
    // The builder stops at that id: "Again" keeps its submenu mark, but has nothing below it, not
    // even an edit row.
    group.target.groupTarget()->members.push_back(sameID(group, "Again", group.target));
    EXPECT_EQ(text(menu(group, Library(1, {group}))), "A [img] [1]\nAgain > [img]\n—\nEdit Loop…\n");
}

// Positions count from 1. Outside 1 to 9 the result is an empty string, which means no key, so 0
// and 10 need no check by the caller.
TEST(GroupMenuKeyTest, DigitsOnlyForTheFirstNine) {
    EXPECT_EQ(GroupMenuBuilder::keyEquivalent(1), "1");
    EXPECT_EQ(GroupMenuBuilder::keyEquivalent(9), "9");
    EXPECT_EQ(GroupMenuBuilder::keyEquivalent(10), "");
    EXPECT_EQ(GroupMenuBuilder::keyEquivalent(0), "");
}

TEST(DividerMenuItemTest, NamedHeadingOrLine) {
    struct Case {
        const char* name;
        Shortcut divider;
        std::string expected;
    };
    // Has both a colour and an opacity, yet must give the same text as the plain heading.
    Shortcut tinted = Shortcut::divider("Work");
    tinted.iconTint = IconTint::colour("#FF0000");
    tinted.iconOpacity = 0.4;
    Shortcut faint = Shortcut::divider("");
    faint.iconOpacity = 0.4;
    const std::vector<Case> cases{
        {"no name: a line", Shortcut::divider(""), "—\n"},
        {"blank name: a line", Shortcut::divider(" \t "), "—\n"},
        {"a name: a heading, trimmed", Shortcut::divider("  Work  "), "# Work\n"},
        {"a colour does not show in a tray menu", tinted, "# Work\n"},
        {"nor an opacity", faint, "—\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text({DividerMenuItem::item(row.divider)}), row.expected);
    }
}

// The same row also carries a colour and an opacity as separate values. They are checked directly,
// as the text of the rows shows neither.
TEST(DividerMenuItemTest, ColourAndOpacityForTheAppsOwnMenus) {
    struct Case {
        const char* name;
        std::optional<IconTint> tint;
        std::optional<double> opacity;
        std::optional<std::array<double, 3>> colour;
        double drawnOpacity;
    };
    // "#FF0000" becomes 1, 0, 0, each channel running from 0 to 1. A tint that gives no colour
    // leaves the colour unset instead of falling back to black, and a missing opacity counts as 1.
    const std::vector<Case> cases{
        {"plain", std::nullopt, std::nullopt, std::nullopt, 1},
        {"a colour", IconTint::colour("#FF0000"), std::nullopt, std::array<double, 3>{1, 0, 0}, 1},
        {"an opacity", std::nullopt, 0.4, std::nullopt, 0.4},
        {"hex text that is no colour", IconTint::colour("#XYZ"), std::nullopt, std::nullopt, 1},
        {"monochrome is no colour", IconTint::monochrome(), 0.5, std::nullopt, 0.5},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Run for a line and for a heading, since the colour and opacity must not depend on
        // whether the divider has a name.
        for (const char* name : {"", "Work"}) {
            Shortcut divider = Shortcut::divider(name);
            divider.iconTint = row.tint;
            divider.iconOpacity = row.opacity;
            const ShortcutMenu::Row made = DividerMenuItem::item(divider);
            EXPECT_EQ(made.dividerColour, row.colour);
            EXPECT_DOUBLE_EQ(made.dividerOpacity, row.drawnOpacity);
        }
    }
}

} // namespace
} // namespace vellquin::testing
