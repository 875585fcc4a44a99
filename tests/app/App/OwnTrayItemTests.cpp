// The app's own tray item as a tray host sees it: registered with the
// watcher, a menu on every click, and its Quit row ending the app cleanly.

#include "support/AppProcess.hpp"
#include "support/MenuLayout.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

using namespace vellquin::testing;

namespace {

// The labels of the root's rows, and the id of the row with `label`.
std::vector<std::string> rows(const Glib::VariantBase& layout, const std::string& label, gint32& id) {
    std::vector<std::string> labels;
    for (const auto& row : menuRows(layout)) {
        if (row.label.empty()) continue;
        labels.push_back(row.label);
        if (row.label == label) id = row.id;
    }
    return labels;
}

TEST(OwnTrayItemTest, ShowsTheAppsMenuOnEveryClickAndQuitsFromIt) {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.ownsName()) << "no session bus: run under dbus-run-session";
    Connection host = newBusConnection();
    TemporaryFolder home;
    AppProcess app(VELLQUIN_APP_PATH, home.path(), home / "app.log");
    ASSERT_TRUE(iterateUntil([&] { return !watcher.registered.empty(); }, waitLimit)) << app.log();

    const ItemAddress item = itemAddress(watcher.registered.front());
    auto itemProperty = [&](const char* name) {
        return print(property(host.get(), item.busName, item.path, "org.kde.StatusNotifierItem", name));
    };
    EXPECT_EQ(itemProperty("Id"), "'com.tessaloven.Vellquin'");
    EXPECT_EQ(itemProperty("ItemIsMenu"), "true");
    EXPECT_EQ(itemProperty("Title"), "'Vellquin'");
    const std::string menu = itemMenuPath(host.get(), item);
    EXPECT_TRUE(menu.starts_with("/MenuBar/")) << menu;

    Reply layout = call(host.get(), item.busName, menu, "com.canonical.dbusmenu", "GetLayout",
                        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    ASSERT_TRUE(layout.error.empty()) << layout.error;
    gint32 quit = -1;
    // The starter bars of a first launch, then Settings and Quit
    // (separators have no label).
    EXPECT_EQ(rows(layout.value, "Quit Vellquin", quit),
              (std::vector<std::string>{"Work", "Personal", "Settings…", "Quit Vellquin"}));
    Reply clicked = call(host.get(), item.busName, menu, "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", quit, "clicked", g_variant_new_int32(0), 0u));
    EXPECT_TRUE(clicked.error.empty()) << clicked.error;
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
}

} // namespace
