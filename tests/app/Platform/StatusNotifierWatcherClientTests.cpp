/*
 * Runs the status item client against a TestWatcher that each test creates, drops or makes give up
 * its name, and checks what reaches the watcher and in what order. Items queue through
 * registerItem; once a watcher is present the client sends them in that order, holding each back
 * until the one before is answered. The work is asynchronous, so the tests turn the main loop with
 * iterateUntil until a condition holds and compare after that. Log lines and signals land in one
 * list, which lets their order relative to each other be checked.
 */
#include "Platform/Log.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Platform/StatusNotifierItem.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Log lines and the client's reports, in order.
class WatcherClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setSink([this](const Log::Line& line) {
            // Other categories are left out, so an unrelated log line cannot shift the positions
            // the tests read.
            if (line.category == "statusItem") reports.push_back("log " + line.message);
        });
        client.signalNoWatcher().connect([this] { reports.push_back("no watcher"); });
        client.signalWatcherAppeared().connect([this] { reports.push_back("watcher appeared"); });
    }
    // The sink captures the fixture, so it has to go first; a line logged afterwards would be
    // pushed into a destroyed vector.
    void TearDown() override { Log::setSink(nullptr); }

    static std::string listed(const StatusNotifierItem& item) { return item.busName() + item.objectPath(); }

    // Declared before the client and so destroyed after it, as the handlers connected in SetUp
    // write here.
    std::vector<std::string> reports;
    MainLoopExecutor executor;
    StatusNotifierWatcherClient client;
};

} // namespace

TEST_F(WatcherClientTest, AMissingWatcherIsLoggedAndReported) {
    client.start();
    // Waiting for any state but unknown lets a wrong answer fail on the next line instead of
    // running out the wait.
    ASSERT_TRUE(iterateUntil([&] { return client.state() != StatusNotifierWatcherClient::State::unknown; }));
    EXPECT_EQ(client.state(), StatusNotifierWatcherClient::State::absent);
    // Said after the signal, so whatever follows from it is done by the time the line is read.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "no watcher", "log status items cannot show: no StatusNotifierWatcher on the session bus"}));
}

TEST_F(WatcherClientTest, ItemsRegisterInOrderWhenAWatcherAppearsLater) {
    client.start();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::absent; }));
    StatusNotifierItem first(client, "com.tessaloven.Vellquin", executor);
    StatusNotifierItem second(client, "com.tessaloven.Vellquin", executor);
    StatusNotifierItem dropped(client, "com.tessaloven.Vellquin", executor);
    const std::shared_ptr<StatusItemBus> bus = StatusItemBus::open();
    // The calls go second, dropped, first, unlike the declarations, so the order checked below can
    // come from registerItem alone.
    ASSERT_TRUE(second.registerItem(bus));
    ASSERT_TRUE(dropped.registerItem(bus));
    ASSERT_TRUE(first.registerItem(bus));
    // Withdrawn while no watcher exists, which is why two registrations are expected and not
    // three.
    dropped.unregisterItem();
    ASSERT_TRUE(iterateUntil([&] { return !first.busName().empty(); }));

    auto watcher = std::make_unique<TestWatcher>();
    ASSERT_TRUE(iterateUntil([&] { return watcher->registered.size() == 2; }));
    EXPECT_EQ(watcher->registered, (std::vector<std::string>{listed(second), listed(first)}));
    // Two reports come from the start without a watcher, the signal and its log line; the other
    // two come from the watcher's arrival.
    ASSERT_TRUE(iterateUntil([&] { return reports.size() == 4; }));
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The unique bus name after the colon is not fixed and is left out.
    EXPECT_EQ(reports[2].rfind("log StatusNotifierWatcher found at :", 0), 0u) << reports[2];
    EXPECT_EQ(reports[3], "watcher appeared");

    // A panel that restarts gets the same items again, in the same order.
    watcher.reset();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::absent; }));
    // The signal comes before its log line, so it stands second from the end.
    EXPECT_EQ(reports.end()[-2], "no watcher");
    watcher = std::make_unique<TestWatcher>();
    ASSERT_TRUE(iterateUntil([&] { return watcher->registered.size() == 2; }));
    EXPECT_EQ(watcher->registered, (std::vector<std::string>{listed(second), listed(first)}));
}

TEST_F(WatcherClientTest, ItemsRegisterOneAtATimeEachAfterTheWatchersAnswer) {
    auto watcher = std::make_unique<TestWatcher>();
    // With answers held, a registration stays pending until answer() is called, which exposes a
    // client that sends the next one too early.
    watcher->holdsAnswers = true;
    client.start();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::present; }));
    StatusNotifierItem third(client, "com.tessaloven.Vellquin", executor);
    StatusNotifierItem second(client, "com.tessaloven.Vellquin", executor);
    StatusNotifierItem first(client, "com.tessaloven.Vellquin", executor);
    StatusNotifierItem dropped(client, "com.tessaloven.Vellquin", executor);
    const std::shared_ptr<StatusItemBus> bus = StatusItemBus::open();
    ASSERT_TRUE(third.registerItem(bus));
    ASSERT_TRUE(dropped.registerItem(bus));
    ASSERT_TRUE(second.registerItem(bus));
    ASSERT_TRUE(first.registerItem(bus));
    ASSERT_TRUE(iterateUntil([&] { return !first.busName().empty(); }));
    // An item taken back before its turn is never sent.
    dropped.unregisterItem();

    std::vector<std::string> expected = {listed(third), listed(second), listed(first)};
    for (std::size_t count = 1; count <= expected.size(); ++count) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(iterateUntil([&] { return watcher->registered.size() == count; }));
        // D-Bus keeps the order of messages on one connection. Once the items' own connection has
        // caught up, a registration sent too early would already be in the count.
        watcher->catchUp(bus->connection());
        EXPECT_EQ(watcher->registered.size(), count);
        EXPECT_EQ(watcher->unanswered(), 1u);
        ASSERT_TRUE(watcher->answer());
    }
    EXPECT_EQ(watcher->registered, expected);

    // The panel restarts while a registration is unanswered: the new watcher
    // gets every item from the first, and the old answer moves nothing on.
    ASSERT_TRUE(iterateUntil([&] { return watcher->unanswered() == 0; }));
    StatusNotifierItem late(client, "com.tessaloven.Vellquin", executor);
    ASSERT_TRUE(late.registerItem(bus));
    ASSERT_TRUE(iterateUntil([&] { return watcher->unanswered() == 1; }));
    // The name goes while late is still unanswered, with four registrations recorded so far.
    watcher->releaseName();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::absent; }));
    ASSERT_TRUE(watcher->takeName());
    // Four from before the restart and third sent again make five.
    ASSERT_TRUE(iterateUntil([&] { return watcher->registered.size() == 5; }));
    ASSERT_TRUE(watcher->answer()); // the previous watcher's call
    watcher->catchUp(bus->connection());
    // A client that took the old answer for the new watcher's would have sent second by now,
    // making six.
    EXPECT_EQ(watcher->registered.size(), 5u);
    expected.push_back(listed(late));
    // Each answer releases the next item: third is already in at 5, then second, first and late
    // bring the count to 8.
    for (std::size_t count = 5; count < 9; ++count) {
        ASSERT_TRUE(iterateUntil([&] { return watcher->registered.size() == count; }));
        ASSERT_TRUE(watcher->answer());
    }
    // The first four entries belong to the round before the restart; the rest must be one complete
    // round, late included.
    EXPECT_EQ(std::vector<std::string>(watcher->registered.begin() + 4, watcher->registered.end()), expected);
}

TEST_F(WatcherClientTest, FollowsWhetherAHostShowsTheItems) {
    int hostsAppeared = 0;
    client.signalHostRegistered().connect([&] { ++hostsAppeared; });
    auto watcher = std::make_unique<TestWatcher>();
    // Set before the client starts, so its first look at the property finds no host.
    watcher->hostRegistered = false;
    client.start();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::present; }));
    // The property's answer has come once a call sent after it is answered.
    watcher->catchUp();
    EXPECT_FALSE(client.isHostRegistered());
    EXPECT_EQ(hostsAppeared, 0);

    // The property changes before the announcement, so the two agree whichever the client goes by.
    watcher->hostRegistered = true;
    watcher->announceHost();
    ASSERT_TRUE(iterateUntil([&] { return client.isHostRegistered(); }));
    EXPECT_EQ(hostsAppeared, 1);

    // A panel that restarts: no host while it is away, then its property.
    watcher.reset();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::absent; }));
    EXPECT_FALSE(client.isHostRegistered());
    watcher = std::make_unique<TestWatcher>();
    ASSERT_TRUE(iterateUntil([&] { return client.isHostRegistered(); }));
    // The test makes no announceHost call this time, so a host found along with a returning
    // watcher raises the signal too.
    EXPECT_EQ(hostsAppeared, 2);
}
