#include "Platform/Log.hpp"
#include "Platform/PortalHotKeys.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Key = PortalHotKeys::Key;

// The portal records this key as "open-menu=CTRL+LOGO+g (Open the menu)": the first field is the
// id that an activation carries, the second the description, the third the trigger asked for.
const Key menuKey{"open-menu", "Open the menu", "CTRL+LOGO+g"};
const Key barKey{"open-active-bar", "Open the bar", "CTRL+ALT+space"};

class PortalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink keeps a pointer to this fixture, so TearDown() has to remove it before the
        // fixture dies. Lines of other categories are dropped, which lets a case count the app's
        // own.
        Log::setSink([this](const Log::Line& line) {
            if (line.category == "app") logged.push_back(line.message);
        });
    }
    void TearDown() override { Log::setSink(nullptr); }

    // Starts the keys against the portal there is and waits for its answer.
    std::unique_ptr<PortalHotKeys> started() {
        auto keys = std::make_unique<PortalHotKeys>();
        keys->onActivated = [this](const std::string& id) { activated.push_back(id); };
        keys->start();
        EXPECT_TRUE(iterateUntil([&] { return keys->isKnown(); }));
        return keys;
    }
    // The binding was answered and the portal has seen every call before.
    static bool settled(PortalHotKeys& keys, TestPortal& portal, std::size_t events) {
        // The wait ends at `events` calls or more, and the comparison after it then demands
        // exactly that many. One call too many therefore fails at once instead of running into the
        // time limit.
        return iterateUntil([&] { return keys.isSettled() && portal.events.size() >= events; }) &&
               portal.events.size() == events;
    }

    std::vector<std::string> logged;
    std::vector<std::string> activated;
};

} // namespace

TEST(PortalHotKeysTriggers, KeysAreWrittenInThePortalsTriggerSyntax) {
    struct Case {
        std::uint32_t keysym;
        unsigned modifiers;
        std::optional<std::string> trigger;
    };
    // The order of the bits in a mask does not matter: the names come out as CTRL, ALT, SHIFT,
    // LOGO. So super | shift | alt, which is 64 + 1 + 8 = 73, gives "ALT+SHIFT+LOGO+F1". A keysym
    // of 0 has no trigger, even with a modifier held.
    const unsigned ctrl = 1U << 2, alt = 1U << 3, shift = 1U << 0, super = 1U << 6;
    const Case cases[] = {
        {GDK_KEY_g, ctrl | super, "CTRL+LOGO+g"},
        {GDK_KEY_space, alt | ctrl, "CTRL+ALT+space"},
        {GDK_KEY_F1, super | shift | alt, "ALT+SHIFT+LOGO+F1"},
        {GDK_KEY_1, ctrl | alt | shift | super, "CTRL+ALT+SHIFT+LOGO+1"},
        {GDK_KEY_Return, 0, "Return"},
        {GDK_KEY_Left, ctrl, "CTRL+Left"},
        {0, ctrl, std::nullopt},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(PortalHotKeys::trigger(each.keysym, each.modifiers), each.trigger) << std::hex << each.keysym;
    }
}

TEST_F(PortalHotKeysTest, KeysAreBoundWithTheirTriggersAndAnActivationReachesThem) {
    TestPortal portal;
    ASSERT_TRUE(portal.ownsName());
    auto keys = started();
    ASSERT_TRUE(*keys->available());
    keys->bind({menuKey, barKey});
    ASSERT_TRUE(settled(*keys, portal, 2));
    ASSERT_EQ(portal.sessions.size(), 1u);
    // A copy, because the portal drops the session from its list when it closes, and the last
    // check still needs the name.
    const std::string session = portal.sessions[0];
    EXPECT_EQ(portal.events, (std::vector<std::string>{
                                 "CreateSession",
                                 "BindShortcuts " + session +
                                     " open-menu=CTRL+LOGO+g (Open the menu) open-active-bar=CTRL+ALT+space "
                                     "(Open the bar)"}));
    EXPECT_EQ(keys->triggers(), (std::map<std::string, std::string>{{"open-menu", "CTRL+LOGO+g"},
                                                                    {"open-active-bar", "CTRL+ALT+space"}}));

    portal.activate(session, "open-active-bar");
    ASSERT_TRUE(iterateUntil([&] { return !activated.empty(); }));
    EXPECT_EQ(activated, (std::vector<std::string>{"open-active-bar"}));

    // The person picks other keys in the desktop's settings.
    portal.changeTrigger(session, "open-menu", "Meta+M");
    ASSERT_TRUE(iterateUntil([&] { return keys->triggers().contains("open-menu") &&
                                          keys->triggers().at("open-menu") == "Meta+M"; }));

    // Going away lets go of the keys.
    keys.reset();
    ASSERT_TRUE(iterateUntil([&] { return portal.sessions.empty(); })) << ::testing::PrintToString(portal.events);
    EXPECT_EQ(portal.events.back(), "Close " + session);
}

// The bus is reached without waiting: a session bus that does not answer
// holds nothing up, and one that fails leaves the keys off.
TEST_F(PortalHotKeysTest, StartingDoesNotWaitForTheSessionBus) {
    SilentBus bus;
    PortalHotKeys keys;
    keys.bind({menuKey});
    keys.start();
    // The main loop has not run since start(), and the bus is still silent. An answer known here
    // would mean that start() blocked until the bus hung up by itself.
    EXPECT_FALSE(keys.isKnown()) << "start() waited for the bus";

    bus.hangUp();
    ASSERT_TRUE(iterateUntil([&] { return keys.isKnown(); }));
    EXPECT_FALSE(*keys.available());
    // One key is still asked for, but with no portal to send it to there is nothing left to wait
    // for, so the keys count as settled.
    EXPECT_TRUE(keys.isSettled());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("the desktop's portal offers no global shortcuts"), std::string::npos) << logged[0];
}

TEST_F(PortalHotKeysTest, KeysAskedBeforeThePortalAnswersAreBoundOnceItDoes) {
    TestPortal portal;
    PortalHotKeys keys;
    keys.bind({menuKey});
    keys.start();
    ASSERT_TRUE(iterateUntil([&] { return keys.isKnown(); }));
    // Two calls, CreateSession and BindShortcuts, although bind() came before start(): the early
    // request is kept, not lost. The count also makes the index 1 below valid.
    ASSERT_TRUE(settled(keys, portal, 2));
    EXPECT_EQ(portal.events[1], "BindShortcuts " + portal.sessions.at(0) + " open-menu=CTRL+LOGO+g (Open the menu)");
}

TEST_F(PortalHotKeysTest, ChangedKeysAreBoundInANewSessionAndTheSameKeysAreNotAskedAgain) {
    TestPortal portal;
    auto keys = started();
    keys->bind({menuKey});
    ASSERT_TRUE(settled(*keys, portal, 2));
    const std::string first = portal.sessions.at(0);

    // An equal set leaves the keys settled at once, without the main loop running. The count of 5
    // further down confirms it: 2 calls so far, then Close, CreateSession and BindShortcuts for
    // the changed set.
    keys->bind({menuKey});
    EXPECT_TRUE(keys->isSettled()) << "nothing to send";

    const Key changed{"open-menu", "Open the menu", "CTRL+ALT+m"};
    keys->bind({changed, barKey});
    ASSERT_TRUE(settled(*keys, portal, 5));
    ASSERT_EQ(portal.sessions.size(), 1u);
    const std::string second = portal.sessions[0];
    EXPECT_NE(second, first);
    EXPECT_EQ(std::vector<std::string>(portal.events.begin() + 2, portal.events.end()),
              (std::vector<std::string>{"Close " + first, "CreateSession",
                                        "BindShortcuts " + second +
                                            " open-menu=CTRL+ALT+m (Open the menu) open-active-bar=CTRL+ALT+space "
                                            "(Open the bar)"}));

    // The closed session's keys no longer act.
    portal.activate(first, "open-menu");
    portal.activate(second, "open-menu");
    ASSERT_TRUE(iterateUntil([&] { return !activated.empty(); }));
    EXPECT_EQ(activated, (std::vector<std::string>{"open-menu"}));

    // No keys at all: the session closes and none is made.
    keys->bind({});
    // The sixth call is the Close; a CreateSession for the empty set would make seven and fail
    // here.
    ASSERT_TRUE(settled(*keys, portal, 6));
    EXPECT_EQ(portal.events.back(), "Close " + second);
    EXPECT_TRUE(portal.sessions.empty());
}

TEST_F(PortalHotKeysTest, KeysAskedWhileTheDesktopStillAsksThePersonAreBoundAfterwardLastOnly) {
    TestPortal portal;
    portal.holdsAnswers = true;
    auto keys = started();
    keys->bind({menuKey});
    // The first BindShortcuts is now held by the portal, so the two sets bound next arrive while a
    // request is still open.
    ASSERT_TRUE(iterateUntil([&] { return portal.unanswered() == 1; }));
    const std::string first = portal.sessions.at(0);
    keys->bind({barKey});
    keys->bind({menuKey, barKey});
    EXPECT_FALSE(keys->isSettled());
    EXPECT_EQ(portal.events.size(), 2u) << "one request at a time";

    ASSERT_TRUE(portal.answer());
    // holdsAnswers is still set, so the second BindShortcuts is held as well and needs an answer
    // of its own. The set with barKey alone never reaches the portal: the five calls are
    // CreateSession, BindShortcuts, Close, CreateSession, BindShortcuts.
    ASSERT_TRUE(iterateUntil([&] { return portal.unanswered() == 1; }));
    ASSERT_TRUE(portal.answer());
    ASSERT_TRUE(settled(*keys, portal, 5));
    const std::string second = portal.sessions.at(0);
    EXPECT_EQ(std::vector<std::string>(portal.events.begin() + 2, portal.events.end()),
              (std::vector<std::string>{"Close " + first, "CreateSession",
                                        "BindShortcuts " + second +
                                            " open-menu=CTRL+LOGO+g (Open the menu) open-active-bar=CTRL+ALT+space "
                                            "(Open the bar)"}));
}

TEST_F(PortalHotKeysTest, KeysThePersonDeclinesAreNotAskedAgainUntilTheyChange) {
    TestPortal portal;
    portal.declines = true;
    auto keys = started();
    keys->bind({menuKey});
    // A declined request still settles: CreateSession and BindShortcuts were both answered, the
    // second with response 1, and no trigger is bound.
    ASSERT_TRUE(settled(*keys, portal, 2));
    EXPECT_TRUE(keys->triggers().empty());
    EXPECT_EQ(logged.back(), "hot keys: the desktop bound none of open-menu CTRL+LOGO+g (response 1)");
    keys->bind({menuKey});
    EXPECT_TRUE(keys->isSettled());
}

TEST_F(PortalHotKeysTest, ARefusedSessionIsNotAskedAgainUntilTheKeysChange) {
    TestPortal portal;
    portal.refusesSessions = true;
    auto keys = started();
    keys->bind({menuKey});
    // One call only, since without a session there is nothing to bind keys in.
    ASSERT_TRUE(settled(*keys, portal, 1));
    EXPECT_EQ(logged.back(), "hot keys: the desktop's portal made no session (response 2)");
    keys->bind({menuKey});
    EXPECT_TRUE(keys->isSettled());

    portal.refusesSessions = false;
    keys->bind({barKey});
    // The refused CreateSession stays in the records, so the new attempt adds calls two and three,
    // and its BindShortcuts is at index 2.
    ASSERT_TRUE(settled(*keys, portal, 3));
    EXPECT_EQ(portal.events[2],
              "BindShortcuts " + portal.sessions.at(0) + " open-active-bar=CTRL+ALT+space (Open the bar)");
}

TEST_F(PortalHotKeysTest, WithoutGlobalShortcutsInThePortalNothingIsBound) {
    // GNOME 43's portal, and a session with no portal at all.
    for (bool portalThere : {true, false}) {
        SCOPED_TRACE(portalThere ? "a portal without the interface" : "no portal");
        // Both rounds share one fixture. Without this, the first round's line would satisfy the
        // log checks of the second.
        logged.clear();
        std::unique_ptr<TestPortal> portal;
        if (portalThere) portal = std::make_unique<TestPortal>(false);
        auto keys = started();
        EXPECT_FALSE(*keys->available());
        keys->bind({menuKey, barKey});
        EXPECT_TRUE(keys->isSettled());
        ASSERT_FALSE(logged.empty());
        // rfind() with position 0 matches at the start of the line only, so this is a prefix test;
        // the text after the bracket may differ between the two rounds.
        EXPECT_EQ(logged.back().rfind("hot keys: the desktop's portal offers no global shortcuts (", 0), 0u)
            << logged.back();
        if (portal) {
            // Whatever the keys sent before this call has reached the portal.
            GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
            // The value read does not matter, only that the reply comes back behind the earlier
            // traffic. Checking `events` without this round trip could pass merely because a call
            // was still on its way.
            property(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                     "org.freedesktop.portal.OpenURI", "version");
            g_object_unref(bus);
            EXPECT_TRUE(portal->events.empty());
        }
    }
}
