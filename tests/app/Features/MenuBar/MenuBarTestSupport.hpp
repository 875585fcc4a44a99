#pragma once
// A showing bar in a temporary support folder, the tray's stand-in watcher
// and a host's own bus connection, for the tests of the status items and
// their menus.

#include "Features/Icons/IconRenderer.hpp"
#include "Features/MenuBar/MenuBarController.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Storage/LibraryStore.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Library/TreeHelpers.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vellquin::testing {

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the shortcuts on the showing bar, as the person's edits do.
    void setBar(std::vector<Shortcut> shortcuts);
    // Puts the shortcuts on the bar, starts the controller and waits until
    // the watcher has seen that many items and the set shows; false when it
    // did not.
    bool startWith(std::vector<Shortcut> shortcuts, std::size_t itemCount);
    // Lets the observation reconcile.
    void settle();
    // Waits until every item of the current set is on its bus, then until
    // what the app sent the watcher so far, over the shared connection and
    // the items' bus, has reached it.
    void catchUp();
    // A renderer over a web-site icon store, as the root makes them, but
    // one that never loads anything.
    static std::unique_ptr<IconRenderer> renderer(RemoteIconStore& remote);

    // The names of the items the watcher saw registered, in order, from
    // the `from`-th registration on.
    std::vector<std::string> registeredNames(std::size_t from = 0);
    // A property of a shortcut's item as a host reads it.
    std::string itemProperty(ID<Shortcut> id, const char* name);
    // The item's menu as text: labels, "-" for a separator, "*" before a
    // checked row, a submenu's rows in brackets.
    std::string menuText(ID<Shortcut> id);
    // The id of the row with the label in the item's menu (-1: none).
    int rowID(ID<Shortcut> id, const std::string& label);
    // A host's method call on a shortcut's item.
    Reply itemCall(ID<Shortcut> id, const char* method, GVariant* parameters);
    Reply menuCall(ID<Shortcut> id, const char* method, GVariant* parameters);

    TestWatcher watcher;
    StatusNotifierWatcherClient client;
    Connection host = newBusConnection();
    MainLoopExecutor executor;
    TemporaryFolder folder;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<RemoteIconStore> remoteIcons;
    std::unique_ptr<IconRenderer> icons;
    std::unique_ptr<MenuBarController> controller;
};

} // namespace vellquin::testing
