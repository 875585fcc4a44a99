/*
 * Puts StatusNotifierItem objects on a real session bus and looks at them from outside, as a tray
 * host would. Each case builds on the fixture's TestWatcher, which records registrations and
 * departures, and on a client that SetUp() has already brought to the present state. Items
 * register through that client; the `host` connection then reads their properties, calls their
 * methods and listens for their signals. Registering returns before the item's bus is open, so a
 * case runs the main loop until the watcher lists the item or its bus name is known. Callbacks
 * write into `calls`, which is compared as a whole.
 */
#include "Platform/MainLoopExecutor.hpp"
#include "Platform/StatusNotifierItem.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

constexpr const char* sharedId = "com.tessaloven.Vellquin";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

// A stand-in watcher on the bus, the app's client already talking to it.
class StatusNotifierItemTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the cases can rely on a working
    // bus, an owned watcher name and a client that has found the watcher.
    void SetUp() override {
        ASSERT_TRUE(host) << "no session bus: run under dbus-run-session";
        ASSERT_TRUE(watcher.ownsName());
        client.start();
        ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::present; }));
    }

    std::string itemProperty(const StatusNotifierItem& item, const char* name) {
        // Printed with type annotations, so an expected text pins the D-Bus type as well as the
        // value: an empty icon list reads "@a(iiay) []", not just "[]".
        return print(property(host.get(), item.busName(), item.objectPath(), itemInterface, name), true);
    }
    Reply itemCall(const StatusNotifierItem& item, const char* method, GVariant* parameters) {
        return call(host.get(), item.busName(), item.objectPath(), itemInterface, method, parameters);
    }
    Reply menuCall(const StatusNotifierItem& item, const char* method, GVariant* parameters) {
        return call(host.get(), item.busName(), item.menuPath(), "com.canonical.dbusmenu", method, parameters);
    }
    // Its bus opens without anyone waiting: exported once the loop has run.
    static bool exported(const StatusNotifierItem& item) {
        // The bus name stays empty until the connection is open, which makes it the sign that the
        // item can be called. Calls and subscriptions from the host need that name, so wait for
        // this first.
        return iterateUntil([&] { return !item.busName().empty(); });
    }
    static std::string listed(const StatusNotifierItem& item) { return item.busName() + item.objectPath(); }
    // Each callback of the item as one line in `calls`.
    void record(StatusNotifierItem& item, const std::string& name) {
        // The name is copied into each callback, but the fixture is held by pointer: an item
        // recorded here must not outlive the fixture.
        item.onActivate = [this, name](int x, int y) { calls.push_back(name + " activate " + pair(x, y)); };
        item.onSecondaryActivate = [this, name](int x, int y) { calls.push_back(name + " secondary " + pair(x, y)); };
        item.onContextMenu = [this, name](int x, int y) { calls.push_back(name + " context " + pair(x, y)); };
        item.onScroll = [this, name](int delta, StatusNotifierItem::Orientation orientation) {
            calls.push_back(name + " scroll " + std::to_string(delta) +
                            (orientation == StatusNotifierItem::Orientation::horizontal ? " horizontal" : " vertical"));
        };
    }
    static std::string pair(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

    // Members are destroyed in reverse order, so the executor goes last, after the client and the
    // watcher. The items are locals of the test bodies and are gone before any of these, which
    // matters because they are built on the client and the executor.
    MainLoopExecutor executor;
    TestWatcher watcher;
    StatusNotifierWatcherClient client;
    // A separate connection, so the reads and calls cross the bus as they would from another
    // process.
    Connection host = newBusConnection();
    std::vector<std::string> calls;
};

TrayPixmap twoPixels() {
    TrayPixmap pixmap;
    pixmap.width = 2;
    pixmap.height = 1;
    // Four bytes to a pixel, alpha first: 2 x 1 pixels make 8 bytes. The first pixel is opaque
    // (0xff), the second about half transparent (0x80). No two bytes are equal, so a swapped order
    // would show in the IconPixmap check.
    pixmap.argb = {0xff, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60};
    return pixmap;
}

} // namespace

TEST_F(StatusNotifierItemTest, RegisteredItemShowsItsPropertiesAndMenu) {
    StatusNotifierItem item(client, sharedId, executor);
    item.setTitle("Mail");
    item.setToolTip("Mail");
    item.setIcon({twoPixels()}, "mail-symbolic");
    item.setIconThemePath("/run/user/1/icons");
    item.setItemIsMenu(true);
    item.menu().setItems({MenuRow::item("Open")});
    ASSERT_TRUE(item.registerItem());
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 1; }));

    EXPECT_EQ(watcher.registered[0], listed(item));
    EXPECT_TRUE(std::regex_match(item.objectPath(), std::regex("/StatusNotifierItem/[0-9]+"))) << item.objectPath();
    // Item and menu share one number, which differs from item to item and so is not spelled out.
    // The prefix is 20 characters long: "/StatusNotifierItem/7" leaves "7" and the menu must be at
    // "/MenuBar/7".
    EXPECT_EQ(item.menuPath(), "/MenuBar/" + item.objectPath().substr(std::strlen("/StatusNotifierItem/")));
    struct Row {
        const char* property;
        std::string expected;
    };
    // The pixmap bytes are expected in the order they were given. AttentionIconPixmap was never
    // set and must still answer, with an empty list of the right type.
    const Row rows[] = {
        {"Id", "'com.tessaloven.Vellquin'"},
        {"Category", "'ApplicationStatus'"},
        {"Status", "'Active'"},
        {"Title", "'Mail'"},
        {"ToolTip", "('', @a(iiay) [], 'Mail', '')"},
        {"ItemIsMenu", "true"},
        {"Menu", "objectpath '" + item.menuPath() + "'"},
        {"IconPixmap", "[(2, 1, [byte 0xff, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60])]"},
        {"IconName", "'mail-symbolic'"},
        {"IconThemePath", "'/run/user/1/icons'"},
        {"AttentionIconPixmap", "@a(iiay) []"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.property);
        EXPECT_EQ(itemProperty(item, row.property), row.expected);
    }

    // Asks for the whole tree: from the root (0), at any depth (-1), with no filter on properties.
    // The reply carries the layout's revision, 2 after a single setItems(), and gives the row
    // "Open" the id 1.
    Reply layout = menuCall(item, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    EXPECT_EQ(print(layout.value, true), "(uint32 2, (0, {'children-display': <'submenu'>}, [<(1, {'label': <'Open'>}, "
                                   "@av [])>]))");
}

TEST_F(StatusNotifierItemTest, HostCallsReachTheCallbacks) {
    StatusNotifierItem item(client, sharedId, executor);
    record(item, "mail");
    item.menu().setItems({MenuRow::item("Open", [this] { calls.push_back("mail menu Open"); })});
    ASSERT_TRUE(item.registerItem());
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 1; }));

    // An empty error says that the item answered the call. The callback may run later than the
    // answer, which is why the calls are counted in a wait of their own below.
    EXPECT_EQ(itemCall(item, "Activate", g_variant_new("(ii)", 10, 20)).error, "");
    EXPECT_EQ(itemCall(item, "SecondaryActivate", g_variant_new("(ii)", 5, 6)).error, "");
    EXPECT_EQ(itemCall(item, "Scroll", g_variant_new("(is)", 120, "vertical")).error, "");
    // The orientation is matched whatever its case, and a negative delta keeps its sign.
    EXPECT_EQ(itemCall(item, "Scroll", g_variant_new("(is)", -1, "Horizontal")).error, "");
    EXPECT_EQ(itemCall(item, "ContextMenu", g_variant_new("(ii)", 1, 2)).error, "");
    // The 1 is the id of the first menu row, the "Open" set above.
    EXPECT_EQ(menuCall(item, "Event", g_variant_new("(isvu)", 1, "clicked", g_variant_new_int32(0), 0u)).error, "");
    ASSERT_TRUE(iterateUntil([&] { return calls.size() >= 6; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"mail activate 10 20", "mail secondary 5 6", "mail scroll 120 vertical",
                                               "mail scroll -1 horizontal", "mail context 1 2", "mail menu Open"}));
}

TEST_F(StatusNotifierItemTest, ChangesAreAnnouncedOnceEach) {
    StatusNotifierItem item(client, sharedId, executor);
    ASSERT_TRUE(item.registerItem());
    ASSERT_TRUE(exported(item));
    // Subscribed before the first change, since a signal sent earlier would be missed.
    SignalRecorder recorder(host.get(), item.busName(), itemInterface, item.objectPath());
    // The second pass sets the same values again and must stay silent. With the icon name set
    // afterward that makes 4 + 1 = 5 signals; announcing each setter call would make 9.
    for (int twice = 0; twice < 2; ++twice) {
        item.setTitle("Mail");
        item.setToolTip("Mail", "mail.example.com");
        item.setIcon({twoPixels()});
        item.setStatus(StatusNotifierItem::Status::needsAttention);
    }
    // A name alone is a new icon too, and the pixmaps stay.
    item.setIcon({twoPixels()}, "mail-symbolic");
    ASSERT_TRUE(iterateUntil([&] { return recorder.signals.size() >= 5; }));
    // A round trip to the item: anything sent after the four has arrived.
    itemProperty(item, "Id");
    EXPECT_EQ(recorder.signals, (std::vector<std::string>{"NewTitle", "NewToolTip", "NewIcon",
                                                          "NewStatus ('NeedsAttention',)", "NewIcon"}));
    EXPECT_EQ(itemProperty(item, "IconName"), "'mail-symbolic'");
    EXPECT_NE(itemProperty(item, "IconPixmap"), "@a(iiay) []");
    EXPECT_EQ(itemProperty(item, "ToolTip"), "('', @a(iiay) [], 'Mail', 'mail.example.com')");
    EXPECT_EQ(itemProperty(item, "Status"), "'NeedsAttention'");
}

TEST_F(StatusNotifierItemTest, ASetSharesOneConnectionAndLeavesTogether) {
    std::vector<std::unique_ptr<StatusNotifierItem>> items;
    for (int i = 0; i < 3; ++i) items.push_back(std::make_unique<StatusNotifierItem>(client, sharedId, executor));
    auto registerLastToFirst = [&] {
        // The test's own pointer to the bus goes when the lambda returns, so it does not hold the
        // connection open after the last item has left.
        const std::shared_ptr<StatusItemBus> bus = StatusItemBus::open();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            EXPECT_TRUE((*it)->registerItem(bus));
            // Nothing waits for the bus: the item is exported once it opens.
            EXPECT_EQ((*it)->busName(), "");
        }
        EXPECT_TRUE(iterateUntil([&] { return bus->isOpen(); }));
        std::vector<std::string> listedNow;
        // Read after the bus has opened; before that the bus names are empty and the list would
        // hold bare paths.
        for (auto it = items.rbegin(); it != items.rend(); ++it) listedNow.push_back(listed(**it));
        return listedNow;
    };
    const std::vector<std::string> first = registerLastToFirst();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 3; }));
    EXPECT_EQ(watcher.registered, first);
    for (const auto& item : items) {
        EXPECT_EQ(item->busName(), items[0]->busName()) << "one connection for the set";
        EXPECT_EQ(itemProperty(*item, "Id"), "'com.tessaloven.Vellquin'");
        EXPECT_EQ(itemProperty(*item, "Menu"), "objectpath '" + item->menuPath() + "'");
    }

    // One item let go leaves the others answering on the bus they share.
    const std::string shared = items[0]->busName();
    items[0]->unregisterItem();
    EXPECT_FALSE(items[0]->isRegistered());
    EXPECT_EQ(itemProperty(*items[1], "Id"), "'com.tessaloven.Vellquin'");
    // items[0] was already unregistered above, so this also requires that a second
    // unregisterItem() does no harm. The client's list must be empty right after, without the main
    // loop running.
    for (const auto& item : items) item->unregisterItem();
    EXPECT_EQ(client.items(), std::vector<std::string>{});
    const std::vector<std::string> second = registerLastToFirst();
    // `registered` keeps the items that left, so it grows from 3 to 6, while `events` holds 3
    // registrations, 3 departures and 3 registrations.
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 6 && watcher.events.size() == 9; }));

    std::vector<std::string> expected;
    for (const std::string& item : first) expected.push_back("registered " + item);
    for (const std::string& item : {first[0], first[1], first[2]}) expected.push_back("gone " + item);
    for (const std::string& item : second) expected.push_back("registered " + item);
    std::vector<std::string> events = watcher.events;
    // The three items leave with one bus name, so the order of their "gone" lines is left open:
    // entries 3 to 5 are sorted on both sides. The order of the registrations is still checked.
    std::sort(events.begin() + 3, events.begin() + 6);
    std::sort(expected.begin() + 3, expected.begin() + 6);
    EXPECT_EQ(events, expected);
    // A new set is a new name, so a host cannot take a new item for the old one.
    EXPECT_NE(items[0]->busName(), shared);
}

TEST_F(StatusNotifierItemTest, DestroyingAnItemTakesItOutOfTheTray) {
    auto item = std::make_unique<StatusNotifierItem>(client, sharedId, executor);
    ASSERT_TRUE(item->registerItem());
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 1; }));
    // Taken while the item lives, because its bus name and path can no longer be asked for after
    // the reset.
    const std::string name = listed(*item);
    item.reset();
    ASSERT_TRUE(iterateUntil([&] { return watcher.events.size() == 2; }));
    EXPECT_EQ(watcher.events, (std::vector<std::string>{"registered " + name, "gone " + name}));
}

TEST_F(StatusNotifierItemTest, ACallbackMayDestroyItsItem) {
    auto item = std::make_unique<StatusNotifierItem>(client, sharedId, executor);
    // The line after reset() still uses what the lambda captured, so the callback has to outlive
    // the item it was set on.
    item->onActivate = [&](int, int) {
        item.reset();
        calls.push_back("destroyed");
    };
    item->onScroll = [&](int, StatusNotifierItem::Orientation) { calls.push_back("scrolled"); };
    ASSERT_TRUE(item->registerItem());
    ASSERT_TRUE(exported(*item));
    // Both calls are on their way before either callback runs.
    for (GVariant* parameters : {g_variant_new("(ii)", 0, 0), g_variant_new("(is)", 1, "vertical")}) {
        const char* method = g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ii)")) ? "Activate" : "Scroll";
        // Sent without waiting for a reply. itemCall() would run the main loop and let Activate
        // destroy the item before Scroll was sent; here the loop stands still, so the item's name
        // and path can be read both times.
        g_dbus_connection_call(host.get(), item->busName().c_str(), item->objectPath().c_str(), itemInterface, method,
                               parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    ASSERT_TRUE(iterateUntil([&] { return !item; }));
    // The scroll that was already on its way finds the item gone.
    iterateUntil([] { return g_main_context_pending(nullptr) == FALSE; }, std::chrono::milliseconds(500));
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyed"}));
}

TEST_F(StatusNotifierItemTest, NamesFromOutsideReachHostsAsPlainText) {
    StatusNotifierItem item(client, sharedId, executor);
    item.setTitle("Mail\u202E<b>");
    item.setToolTip("Tom & <i>Jo</i>\u2066", "a\u202Db");
    item.menu().setItems({MenuRow::item("Open\u202Efdp.exe")});
    ASSERT_TRUE(item.registerItem());
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 1; }));

    // The direction override U+202E is dropped, but "<b>" stays as it is in the title.
    EXPECT_EQ(itemProperty(item, "Title"), "'Mail<b>'");
    // The tooltip is escaped for markup on top of that: "&" becomes "&amp;" and "<i>" becomes
    // "&lt;i&gt;". Its direction controls are dropped from both the title and the text.
    EXPECT_EQ(itemProperty(item, "ToolTip"), "('', @a(iiay) [], 'Tom &amp; &lt;i&gt;Jo&lt;/i&gt;', 'ab')");
    Reply layout = menuCall(item, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    EXPECT_NE(print(layout.value).find("'label': <'Openfdp.exe'>"), std::string::npos) << print(layout.value);
}
