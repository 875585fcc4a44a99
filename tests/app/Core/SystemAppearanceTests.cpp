// Whether the desktop is dark: the portal's colour scheme over the session
// bus, read at the start and followed, and GTK's theme names.
#include "Core/SystemAppearance.hpp"
#include "Platform/Log.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

TEST(SystemAppearanceTest, ColourSchemeAndThemeNames) {
    EXPECT_EQ(SystemAppearance::fromColorScheme(0), std::nullopt);
    EXPECT_EQ(SystemAppearance::fromColorScheme(1), true);
    EXPECT_EQ(SystemAppearance::fromColorScheme(2), false);
    EXPECT_EQ(SystemAppearance::fromColorScheme(3), std::nullopt);
    EXPECT_TRUE(SystemAppearance::themeLooksDark("Adwaita-dark"));
    EXPECT_TRUE(SystemAppearance::themeLooksDark("Adwaita:dark"));
    EXPECT_TRUE(SystemAppearance::themeLooksDark("Yaru-Dark"));
    EXPECT_FALSE(SystemAppearance::themeLooksDark("Adwaita"));
    EXPECT_FALSE(SystemAppearance::themeLooksDark("Darkness"));
}

TEST(SystemAppearanceTest, FollowsTheColourSchemeThePortalGives) {
    TestPortal portal;
    ASSERT_TRUE(portal.ownsName());
    portal.colorScheme = 1;
    SystemAppearance appearance;
    int changes = 0;
    appearance.changed().connect([&] { ++changes; });
    ASSERT_FALSE(appearance.isDark());

    appearance.start();
    ASSERT_TRUE(iterateUntil([&] { return appearance.isDark(); }));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(portal.events, std::vector<std::string>{"Read org.freedesktop.appearance color-scheme"});

    // The person picks the light style in the desktop's settings.
    portal.changeColorScheme(2);
    ASSERT_TRUE(iterateUntil([&] { return !appearance.isDark(); }));
    EXPECT_EQ(changes, 2);
}

// The bus is reached without waiting: a session bus that does not answer
// holds nothing up, and one that fails leaves GTK's answer.
TEST(SystemAppearanceTest, StartingDoesNotWaitForTheSessionBus) {
    SilentBus bus;
    std::vector<std::string> logged;
    Log::setSink([&](const Log::Line& line) { logged.push_back(line.message); });
    SystemAppearance appearance;
    appearance.start();
    EXPECT_EQ(logged, std::vector<std::string>{}) << "start() waited for the bus";

    bus.hangUp();
    EXPECT_TRUE(iterateUntil([&] { return !logged.empty(); }));
    Log::setSink(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("no desktop portal: ", 0), 0u) << logged[0];
    EXPECT_FALSE(appearance.isDark());
}

} // namespace
