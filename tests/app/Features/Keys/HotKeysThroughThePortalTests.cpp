// The menu key and the active-bar key on a Wayland desktop whose portal
// offers global shortcuts: bound through a stand-in portal on the test's
// session bus, and its Activated signal runs what the key press runs on X11.

#include "Features/Keys/BarHotKeys.hpp"
#include "Features/Keys/PortalKeys.hpp"
#include "Platform/Log.hpp"
#include "Platform/MainLoopExecutor.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;
using namespace ModifierFlags;

namespace {

const std::string menuDescription = " (Open Vellquin's menu)";
const std::string barDescription = " (Open the shortcuts of Vellquin's showing bar)";

class HotKeysThroughThePortal : public ::testing::Test {
protected:
    void SetUp() override { Log::setSink([](const Log::Line&) {}); }
    void TearDown() override {
        hotKeys.reset();
        portalKeys.reset();
        Log::setSink(nullptr);
    }

    // The keys module's wiring on Wayland.
    void start() {
        portalKeys = std::make_unique<PortalKeys>();
        hotKeys = std::make_unique<BarHotKeys>(main, portalKeys->grabber());
        portalKeys->onPress = [this](int id) {
            ++presses;
            hotKeys->pressed(id);
        };
        hotKeys->onOpenMenu = [this] { calls.push_back("menu"); };
        hotKeys->onOpenActiveBar = [this] { calls.push_back("active bar"); };
        hotKeys->onItem = [this](int n) { calls.push_back("open " + std::to_string(n)); };
        hotKeys->onCycleBar = [this](int step) { calls.push_back("bar " + std::to_string(step)); };
        portalKeys->portal().start();
        ASSERT_TRUE(iterateUntil([&] { return portalKeys->portal().isKnown(); }));
    }
    void registerKeys(std::optional<HotKeyCombo> menu, std::optional<HotKeyCombo> activeBar, int items = 3) {
        hotKeys->registerKeys(items, NumberKeys{control | command}, menu, activeBar);
    }
    bool settled(TestPortal& portal, std::size_t events) {
        return iterateUntil([&] { return portalKeys->portal().isSettled() && portal.events.size() >= events; }) &&
               portal.events.size() == events;
    }

    MainLoopExecutor main;
    std::unique_ptr<PortalKeys> portalKeys;
    std::unique_ptr<BarHotKeys> hotKeys;
    std::vector<std::string> calls;
    int presses = 0;
};

} // namespace

TEST_F(HotKeysThroughThePortal, TheMenuKeysAreBoundAndTheirActivationsRunWhatTheirPressesRun) {
    TestPortal portal;
    ASSERT_TRUE(portal.ownsName());
    start();
    registerKeys(HotKeyCombo{5, control | command}, HotKeyCombo{49, control | option});
    ASSERT_TRUE(settled(portal, 2));
    const std::string session = portal.sessions.at(0);
    // The numbered keys and the arrows are not asked for.
    EXPECT_EQ(portal.events[1], "BindShortcuts " + session + " open-menu=CTRL+LOGO+g" + menuDescription +
                                    " open-active-bar=CTRL+ALT+space" + barDescription);
    EXPECT_TRUE(hotKeys->failed()->empty());

    portal.activate(session, "open-menu");
    portal.activate(session, "open-active-bar");
    ASSERT_TRUE(iterateUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"menu", "active bar"}));
}

TEST_F(HotKeysThroughThePortal, AChangedKeyIsBoundAgainAndAnUnchangedOneIsNot) {
    TestPortal portal;
    start();
    registerKeys(HotKeyCombo{5, control | command}, std::nullopt);
    ASSERT_TRUE(settled(portal, 2));
    const std::string first = portal.sessions.at(0);

    // Another bar shows: the menu keys are what they were.
    registerKeys(HotKeyCombo{5, control | command}, std::nullopt, 7);
    EXPECT_TRUE(portalKeys->portal().isSettled());

    registerKeys(HotKeyCombo{46, control | option | shift}, std::nullopt);
    ASSERT_TRUE(settled(portal, 5));
    const std::string second = portal.sessions.at(0);
    EXPECT_EQ(std::vector<std::string>(portal.events.begin() + 2, portal.events.end()),
              (std::vector<std::string>{"Close " + first, "CreateSession",
                                        "BindShortcuts " + second + " open-menu=CTRL+ALT+SHIFT+m" + menuDescription}));

    // A recorder records: the desktop keeps the keys, and what it reports
    // meanwhile does nothing; the same keys after are not asked again.
    hotKeys->hold();
    portal.activate(second, "open-menu");
    ASSERT_TRUE(iterateUntil([&] { return presses == 1; }));
    hotKeys->release();
    registerKeys(HotKeyCombo{46, control | option | shift}, std::nullopt);
    EXPECT_TRUE(portalKeys->portal().isSettled());
    portal.activate(second, "open-active-bar");
    ASSERT_TRUE(iterateUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"active bar"}));
    EXPECT_EQ(portal.events.size(), 5u);
}

TEST_F(HotKeysThroughThePortal, APortalWithoutGlobalShortcutsBindsNothing) {
    TestPortal portal(false);
    start();
    EXPECT_FALSE(*portalKeys->portal().available());
    registerKeys(HotKeyCombo{5, control | command}, HotKeyCombo{49, control | option});
    EXPECT_TRUE(hotKeys->failed()->empty()) << "nothing is taken: nothing can be bound";
    // Whatever the keys sent before this call has reached the portal.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    property(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
             "org.freedesktop.portal.OpenURI", "version");
    g_object_unref(bus);
    EXPECT_TRUE(portal.events.empty());
}
