/*
 * Presses real keys through xdotool on an X server and checks which global key grabs fire, and
 * which modifiers read as held. Each grab carries a number that onPress hands back, so the cases
 * collect the numbers in order and compare the whole list. Presses reach onPress while the main
 * loop runs, hence the iterateUntil after each xdotool call.
 */
#include "Platform/X11HotKeys.hpp"
#include "Platform/X11ModifierState.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Xlib last: its macros (None, Status, Bool) break C++ headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// A fatal assertion ends only this helper: the calling case goes on with the failure recorded.
void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

TEST(X11HotKeys, AGrabbedCombinationIsDeliveredWhateverTheLockKeys) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    X11HotKeys hotKeys;
    std::vector<int> presses;
    hotKeys.onPress = [&](int id) { presses.push_back(id); };
    ASSERT_TRUE(hotKeys.grab(XK_g, ControlMask | Mod4Mask, 100));
    ASSERT_TRUE(hotKeys.grab(XK_Left, ControlMask | Mod4Mask, 300));

    xdotool("key ctrl+super+g");
    EXPECT_TRUE(iterateUntil([&] { return presses.size() == 1; }));
    // With Caps Lock on, the event's state carries LockMask besides Control and Mod4. The second
    // press of Caps_Lock switches it off again for what follows.
    xdotool("key Caps_Lock key ctrl+super+Left key Caps_Lock");
    EXPECT_TRUE(iterateUntil([&] { return presses.size() == 2; }));
    // Another combination of the same key is not ours: a grabbed key
    // pressed after it arrives, and nothing came before it.
    xdotool("key ctrl+g key ctrl+super+Left");
    EXPECT_TRUE(iterateUntil([&] { return presses.size() == 3; }));
    EXPECT_EQ(presses, (std::vector<int>{100, 300, 300}));

    hotKeys.ungrabAll();
    // The new number tells the fresh grab from the old one, which would still give 300.
    ASSERT_TRUE(hotKeys.grab(XK_Left, ControlMask | Mod4Mask, 301));
    xdotool("key ctrl+super+g key ctrl+super+Left");
    EXPECT_TRUE(iterateUntil([&] { return presses.size() == 4; }));
    EXPECT_EQ(presses, (std::vector<int>{100, 300, 300, 301})) << "an ungrabbed key reaches nothing";
}

TEST(X11HotKeys, AKeyAnotherClientHoldsIsRefusedWithoutHarm) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const KeyCode code = XKeysymToKeycode(other, XK_h);
    XGrabKey(other, code, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    // The other client's grab must have reached the server before hotKeys asks for the same
    // combination over its own connection.
    XSync(other, False);

    X11HotKeys hotKeys;
    EXPECT_FALSE(hotKeys.grab(XK_h, ControlMask | Mod1Mask, 100));
    EXPECT_TRUE(hotKeys.grab(XK_j, ControlMask | Mod1Mask, 101));
    XCloseDisplay(other);
    // Once the other client is gone the key is free again.
    EXPECT_TRUE(hotKeys.grab(XK_h, ControlMask | Mod1Mask, 100));
}

TEST(X11ModifierState, ReadsTheModifiersHeldNow) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    xdotool("keydown ctrl keydown super");
    // Read first and asserted only after the keyup: a fatal failure in between would leave ctrl
    // and super held down for later cases.
    const std::optional<unsigned> held = X11ModifierState::held();
    xdotool("keyup super keyup ctrl");
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(*held & (ControlMask | Mod4Mask | Mod1Mask | ShiftMask), unsigned(ControlMask | Mod4Mask));
    EXPECT_EQ(*X11ModifierState::held() & (ControlMask | Mod4Mask), 0u);
}

} // namespace
