/*
 * Shows two popup menus in turn on a real display and closes the last one, checking isShowing()
 * right after each step.
 */
#include "Platform/MainLoopExecutor.hpp"
#include "Platform/PopupMenu.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

TEST(PopupMenu, ShowsOneMenuAtATimeAndClosesCleanly) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    MainLoopExecutor executor;
    PopupMenu menu(executor);
    TrayMenuItem group;
    group.label = "a_group";
    group.children = {TrayMenuItem::action("inner", [] {})};
    TrayMenuItem checked = TrayMenuItem::action("checked", [] {});
    checked.toggleType = TrayMenuItem::ToggleType::checkmark;
    checked.toggled = true;
    TrayMenuItem hidden = TrayMenuItem::action("hidden", [] {});
    hidden.visible = false;
    menu.show({TrayMenuItem::action("first", [] {}), TrayMenuItem::separator(), group, checked, hidden});
    EXPECT_TRUE(menu.isShowing());
    // The condition never holds, so this runs the main loop for the whole 100 ms and its false
    // result is expected. GTK's pending work for the menu gets its turn here, before the next step
    // replaces the menu.
    iterateUntil([] { return false; }, std::chrono::milliseconds(100));
    // A second menu replaces the first.
    menu.show({TrayMenuItem::action("other", [] {})});
    EXPECT_TRUE(menu.isShowing());
    iterateUntil([] { return false; }, std::chrono::milliseconds(100));
    menu.close();
    EXPECT_FALSE(menu.isShowing());
    iterateUntil([] { return false; }, std::chrono::milliseconds(100));
}

} // namespace
