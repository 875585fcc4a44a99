// The whole road of a desktop-wide key under Xvfb: xdotool presses it, the
// X server delivers it to the grab, and the callback the root assigns runs.

#include "Features/Keys/BarHotKeys.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Platform/X11HotKeys.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vellquin;

namespace {

TEST(HotKeysOnTheDesktop, PressesOpenNumberedShortcutsSwitchBarsAndOpenTheMenu) {
    if (!vellquin::testing::gtkReady() || !X11HotKeys::isAvailable()) GTEST_SKIP() << "no X display";
    MainLoopExecutor main;
    X11HotKeys x11;
    BarHotKeys hotKeys(main, {[&](std::uint32_t keysym, unsigned modifiers, int id) {
                                  return x11.grab(keysym, modifiers, id);
                              },
                              [&] { x11.ungrabAll(); }});
    x11.onPress = [&](int id) { hotKeys.pressed(id); };
    std::vector<std::string> calls;
    hotKeys.onItem = [&](int n) { calls.push_back("open " + std::to_string(n)); };
    hotKeys.onCycleBar = [&](int step) { calls.push_back("bar " + std::to_string(step)); };
    hotKeys.onOpenMenu = [&] { calls.push_back("menu"); };

    using namespace ModifierFlags;
    hotKeys.registerKeys(3, NumberKeys{control | command}, HotKeyCombo{5, control | option}, std::nullopt);
    // Number 4 has no shortcut, so it is not grabbed and reaches nothing:
    // the keys come in order, so once the last is in, 4 would have been too.
    for (const char* keys : {"ctrl+super+2", "ctrl+super+4", "ctrl+super+Right", "ctrl+super+Left", "ctrl+alt+g"}) {
        ASSERT_EQ(std::system((std::string("xdotool key ") + keys).c_str()), 0) << keys;
    }
    EXPECT_TRUE(vellquin::testing::iterateUntil([&] { return calls.size() >= 4; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"open 2", "bar 1", "bar -1", "menu"}));
}

} // namespace
