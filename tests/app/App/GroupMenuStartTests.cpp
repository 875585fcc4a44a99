// The app started on a bar whose group holds one member of each kind that
// draws its own image: the group's menu is built at start and again each
// time a host is about to show it, and the app keeps running and quits
// cleanly.

#include "support/AppProcess.hpp"
#include "support/MenuLayout.hpp"

#include "Library/BarIndex.hpp"
#include "Storage/JSONStore.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

// The labels of the rows of a menu layout that carry an image.
std::vector<std::string> rowsWithImages(const Glib::VariantBase& layout) {
    std::vector<std::string> labels;
    for (const auto& row : menuRows(layout)) {
        if (!row.label.empty() && row.hasImage) labels.push_back(row.label);
    }
    return labels;
}

// The home's one bar, showing, holds the library.
void writeOnlyBar(const fs::path& home, const Library& library) {
    const Bar only(id<Bar>(1), "Only", "library.json");
    const fs::path support = home / "data" / "Vellquin";
    fs::create_directories(support);
    writeText(support / "bars.json", JSONStore<BarIndex>::encode(BarIndex({only}, only.id)));
    writeText(support / "library.json", JSONStore<Library>::encode(library));
}

// The bus name of the group's item, once the app has started: the one
// shortcut item whose menu is the item. Empty when none registered in time.
std::string groupItem(const AppProcess& app, const TestWatcher& watcher, GDBusConnection* host) {
    std::string group;
    if (!app.waitForLog("Vellquin started")) return group;
    iterateUntil(
        [&] {
            // A copy: asking runs the main loop, where more items register.
            const std::vector<std::string> items = watcher.registered;
            for (const std::string& item : items) {
                const ItemAddress address = itemAddress(item);
                auto is = [&](const char* name, const char* value) {
                    return print(property(host, address.busName, address.path, "org.kde.StatusNotifierItem",
                                          name)) == value;
                };
                if (is("Id", "'com.tessaloven.Vellquin.Shortcut'") && is("ItemIsMenu", "true")) group = item;
            }
            return !group.empty();
        },
        waitLimit);
    return group;
}

// The whole menu's layout; the call gives up after five seconds.
Reply layoutOf(GDBusConnection* host, const std::string& item) {
    const ItemAddress address = itemAddress(item);
    return call(host, address.busName, itemMenuPath(host, address), "com.canonical.dbusmenu", "GetLayout",
                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
}

TEST(GroupMenuStartTest, AGroupOfEveryImageKindIsBuiltAgainAndTheAppQuitsCleanly) {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.ownsName()) << "no session bus: run under dbus-run-session";
    Connection host = newBusConnection();
    TemporaryFolder home;

    fs::create_directories(home / "Documents");
    writeText(home / "notes.txt", "notes");
    Shortcut tinted = web(4, "Tinted", "https://example.org/tinted");
    tinted.icon = IconOverride::symbol("bookmark");
    tinted.iconTint = IconTint::colour("#D02020");
    Shortcut folder = file(2, "Documents", (home / "Documents").string());
    folder.target = Target::folder(*folder.target.fileTarget());
    const Library library(1, {group(1, "Everything", {folder, file(3, "Notes", (home / "notes.txt").string()),
                                                      tinted, app(5, "Calculator"),
                                                      web(6, "Site", "https://example.org/")})});
    writeOnlyBar(home.path(), library);

    AppProcess app(VELLQUIN_APP_PATH, home.path(), home / "app.log");
    const std::string group = groupItem(app, watcher, host.get());
    ASSERT_FALSE(group.empty()) << app.log();

    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        Reply shown = call(host.get(), itemAddress(group).busName, itemMenuPath(host.get(), itemAddress(group)),
                           "com.canonical.dbusmenu", "AboutToShow",
                           g_variant_new("(i)", 0));
        ASSERT_TRUE(shown.error.empty()) << shown.error << app.log();
        Reply layout = layoutOf(host.get(), group);
        ASSERT_TRUE(layout.error.empty()) << layout.error << app.log();
        EXPECT_EQ(rowsWithImages(layout.value),
                  (std::vector<std::string>{"Documents", "Notes", "Tinted", "Calculator", "Site"}));
    }

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
}

// GIO reads every desktop entry whole, holding its lock, and the tray's
// menus ask it for apps' icons and defaults: a huge entry kept the main
// loop waiting for a minute. The entry is passed over, the menus are
// answered and a signal ends the app cleanly, by its own way out, not the
// one a held loop forces (bench_app_start measures the quit).
TEST(GroupMenuStartTest, AHugeDesktopEntryHoldsNeitherTheMenusNorTheQuit) {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.ownsName()) << "no session bus: run under dbus-run-session";
    Connection host = newBusConnection();
    TemporaryFolder home;

    // A page the desktop's browser opens: its row shows that browser's icon.
    URLTarget site = page("https://example.org/");
    site.openMode = OpenMode::system;
    const Library library(1, {group(1, "Apps", {app(2, "Calculator"), Shortcut(id(3), "Site", Target::url(site))})});
    writeOnlyBar(home.path(), library);
    const fs::path huge = home / "data" / "applications" / "huge.desktop";
    fs::create_directories(huge.parent_path());
    writeText(huge, "[Desktop Entry]\nType=Application\nName=Huge\nExec=true\nX-Padding=");
    fs::resize_file(huge, std::uintmax_t{2} << 30); // sparse: no disk is used

    AppProcess app(VELLQUIN_APP_PATH, home.path(), home / "app.log");
    const std::string group = groupItem(app, watcher, host.get());
    ASSERT_FALSE(group.empty()) << app.log();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        Reply layout = layoutOf(host.get(), group);
        ASSERT_TRUE(layout.error.empty()) << layout.error << app.log();
    }
    EXPECT_NE(app.log().find(huge.string() + " is larger than any desktop entry"), std::string::npos) << app.log();

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
    EXPECT_EQ(app.log().find("quitting at once"), std::string::npos) << app.log();
}

// A bar of 20,000 links, every one shown in the tray: the app starts, gives
// the panel only as many items as the screen's edge holds, all on one bus
// connection beside the own icon's, answers a host and quits cleanly. Made
// one connection each, synchronously, this held the main loop for good.
TEST(TrayStartTest, ABarOfTwentyThousandShownLinksStartsAnswersAndQuits) {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.ownsName()) << "no session bus: run under dbus-run-session";
    Connection host = newBusConnection();
    TemporaryFolder home;
    constexpr int count = 20000;
    std::vector<Shortcut> links;
    links.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const std::string address = "https://example.org/" + std::to_string(i);
        links.push_back(web(i, "Link " + std::to_string(i), address.c_str()));
    }
    writeOnlyBar(home.path(), Library(1, std::move(links)));

    AppProcess app(VELLQUIN_APP_PATH, home.path(), home / "app.log");
    ASSERT_TRUE(app.waitForLog("of " + std::to_string(count) + " shortcuts", std::chrono::seconds(60))) << app.log();
    std::smatch room;
    const std::string log = app.log();
    ASSERT_TRUE(std::regex_search(log, room, std::regex("room for ([0-9]+) of"))) << log;
    const std::size_t shown = std::stoul(room[1].str());
    EXPECT_LT(shown, 1000u);
    // The own icon and the links that fit.
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == shown + 1; }, std::chrono::seconds(60)))
        << watcher.registered.size() << app.log();
    std::set<std::string> connections;
    for (const std::string& item : watcher.registered) connections.insert(itemAddress(item).busName);
    EXPECT_EQ(connections.size(), 2u);
    // The items answer a host, as the panel reads them: the bar's first links.
    std::set<std::string> titles;
    for (const std::string& item : watcher.registered) {
        const ItemAddress address = itemAddress(item);
        titles.insert(print(property(host.get(), address.busName, address.path, "org.kde.StatusNotifierItem", "Title")));
    }
    EXPECT_TRUE(titles.contains("'Link 1'"));
    EXPECT_TRUE(titles.contains("'Link " + std::to_string(shown) + "'"));
    EXPECT_FALSE(titles.contains("'Link " + std::to_string(shown + 1) + "'"));

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
}

} // namespace
