/*
 * Builds menus from lists of rows and checks them in three ways: the finished menu and its actions
 * are read back as text by describeMenu, actions are activated by name to see which callbacks run,
 * and the splitting of rows at separators is tested on plain flags.
 */
#include "Platform/MenuModel.hpp"

#include "app/Platform/MenuTesting.hpp"

#include <giomm/init.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// With isOn left out the row has no check mark at all, which differs from false, a mark that is
// off.
MenuRow item(std::string title, std::optional<bool> isOn = std::nullopt, bool enabled = true) {
    MenuRow row = MenuRow::item(std::move(title));
    row.isOn = isOn;
    row.isEnabled = enabled;
    return row;
}

TEST(MenuModel, BuildsSectionsChecksDisabledRowsAndSubmenusByOneRule) {
    // Sets up giomm's type wrappers, which must exist before its menu and action objects are used.
    Gio::init();
    struct Case {
        const char* name;
        std::vector<MenuRow> rows;
        std::string expected;
    };
    // In the expected text, * is on, - is off and ! is disabled. Stray separators leave no empty
    // section, yet a section row without items stays, as "[Empty: ]". In the last case the
    // direction controls go from both titles, but the underscore is doubled only in the item's
    // label, where a single one would mark a mnemonic.
    const std::vector<Case> cases = {
        {"nothing", {}, ""},
        {"separators only between rows, one at a time",
         {MenuRow::separator(), item("a"), MenuRow::separator(), MenuRow::separator(), item("b"), MenuRow::separator()},
         "[a] [b]"},
        {"check marks: on, off, none", {item("on", true), item("off", false), item("none")}, "on* off- none"},
        {"a disabled row", {item("shown", std::nullopt, false), item("checked", true, false)}, "shown! checked*!"},
        {"titled and untitled sections, one empty",
         {item("a"), MenuRow::section("Head", {item("x")}), MenuRow::section("Empty", {}),
          MenuRow::section("", {item("y")})},
         "a [Head: x] [Empty: ] [y]"},
        {"an empty submenu", {MenuRow::submenu("Sub", {})}, "Sub>()"},
        {"nesting to any depth",
         {MenuRow::submenu("Outer",
                 {MenuRow::section("Part", {MenuRow::submenu("Inner", {item("deep", true)})})})},
         "Outer>([Part: Inner>(deep*)])"},
        {"plain-text titles", {item("a_b\u202Ec"), MenuRow::section("h_\u2066d", {})}, "a__bc [h_d: ]"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        BuiltMenu built = buildMenu(entry.rows, "more");
        ASSERT_TRUE(built.menu);
        ASSERT_TRUE(built.actions);
        EXPECT_EQ(describeMenu(built.menu, built.actions), entry.expected);
    }
}

TEST(MenuModel, ChoosingAnItemRunsItsActionOnlyWhenEnabled) {
    Gio::init();
    int chosen = 0;
    int refused = 0;
    MenuRow counted = item("counted", false);
    counted.action = [&] { ++chosen; };
    MenuRow disabled = item("disabled", std::nullopt, false);
    disabled.action = [&] { ++refused; };
    BuiltMenu built = buildMenu({counted, disabled, item("no action")}, "g");
    // Actions are named by row position, so row1 is the disabled one and row2 has no callback to
    // run.
    built.actions->activate_action("row0");
    built.actions->activate_action("row1");
    built.actions->activate_action("row2");
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(refused, 0);
    // The state shows what the row said; choosing never flips it.
    EXPECT_EQ(menuCheck(built.actions, "row0"), false);
}

TEST(MenuModel, RunsBetweenSeparators) {
    struct Case {
        std::vector<bool> separators;
        std::vector<std::vector<std::size_t>> runs;
    };
    // True marks a separator, and runs hold row indexes: with separators at 0, 2, 3 and 6, rows 1
    // and 4 to 5 remain, giving {1} and {4, 5}.
    const std::vector<Case> cases = {
        {{}, {}},
        {{true, true}, {}},
        {{false}, {{0}}},
        {{true, false, true, true, false, false, true}, {{1}, {4, 5}}},
    };
    for (const Case& entry : cases) EXPECT_EQ(runsBetweenSeparators(entry.separators), entry.runs);
}

} // namespace
