/*
 * Runs a menu bar controller against a test watcher and reads its tray items back as a tray host
 * would, over a bus connection of its own. SetUp brings the pieces up in dependency order: watcher
 * client, stores, icon renderer, controller. A test then calls startWith, which fills the store
 * before starting the controller and waits for the items to show. The reading helpers find an item
 * by its shortcut's id, take its current bus name and object path, and ask over `host`. Menus come
 * back as a layout tree, which nodeText flattens to text while it looks for a row id.
 */
#include "app/Features/MenuBar/MenuBarTestSupport.hpp"

#include <algorithm>

namespace vellquin::testing {

namespace {

constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* menuInterface = "com.canonical.dbusmenu";

// One layout node (i a{sv} av) as text, and the id of the row with `label`.
std::string nodeText(GVariant* node, const std::string& label, int& found) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    // The "@" formats hand out a new reference to each container, which the two unrefs at the end
    // give back.
    g_variant_get(node, "(i@a{sv}@av)", &id, &properties, &children);
    std::string text;
    const gchar* type = nullptr;
    const gchar* name = nullptr;
    gint32 state = -1;
    // "&s" lends a string owned by `properties`, so it must be copied into `text` before that is
    // released.
    if (g_variant_lookup(properties, "type", "&s", &type) && g_strcmp0(type, "separator") == 0) {
        text = "-";
    } else if (g_variant_lookup(properties, "label", "&s", &name)) {
        // Without a toggle state the lookup leaves -1, so only an explicit 1 earns the "*".
        g_variant_lookup(properties, "toggle-state", "i", &state);
        text = (state == 1 ? "*" : "") + std::string(name);
        if (name == label) found = id;
    }
    std::string inner;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        // Elements of an "av" are boxed: one call fetches the box, the next opens it, and each
        // result is a reference to release.
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        if (!inner.empty()) inner += ", ";
        inner += nodeText(child, label, found);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    // Id 0 is the menu's root, which is no row itself: its children are listed bare, without
    // brackets.
    if (id != 0 && !inner.empty()) text += " [" + inner + "]";
    if (id == 0) text = inner;
    g_variant_unref(properties);
    g_variant_unref(children);
    return text;
}

} // namespace

// A failed ASSERT returns from here at once, leaving the later pointers null, and the test body is
// then skipped.
void MenuBarTest::SetUp() {
    ASSERT_TRUE(host) << "no session bus: run under dbus-run-session";
    ASSERT_TRUE(watcher.ownsName());
    client.start();
    // The controller is given this client below, so the watcher must already be known to be
    // present.
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::present; }));
    std::filesystem::create_directory(folder / "Vellquin");
    store = LibraryStore::standard(SupportDirectory(folder / "Vellquin", false), executor);
    remoteIcons = std::make_unique<RemoteIconStore>(SupportDirectory(folder / "Vellquin", false), executor);
    icons = renderer(*remoteIcons);
    controller = std::make_unique<MenuBarController>(*store, client, *icons, *remoteIcons, executor);
}

// The closures hold `remote` by reference, so it must outlive the renderer. Both picture lookups
// pass Fetching::never, which keeps tests off the network.
std::unique_ptr<IconRenderer> MenuBarTest::renderer(RemoteIconStore& remote) {
    return std::make_unique<IconRenderer>(IconRenderer::Remote{
        .generation = [&remote] { return remote.generation(); },
        .favicon = [&remote](const URL& page) { return remote.favicon(page, RemoteIconStore::Fetching::never); },
        .image = [&remote](const URL& address) { return remote.image(address, RemoteIconStore::Fetching::never); },
        .failed = [&remote](const URL& address) { return remote.hasFailed(address); },
    });
}

void MenuBarTest::TearDown() {
    // The controller works on the store, so it goes first. The store is null when SetUp stopped
    // early, since TearDown still runs then.
    controller.reset();
    if (store) store->flush();
}

void MenuBarTest::setBar(std::vector<Shortcut> shortcuts) {
    store->mutate([&](Library& library) { library.shortcuts = std::move(shortcuts); });
}

bool MenuBarTest::startWith(std::vector<Shortcut> shortcuts, std::size_t itemCount) {
    setBar(std::move(shortcuts));
    controller->start();
    // Counts every registration since the watcher was made, not just those of this call, and wants
    // exactly that number.
    if (!iterateUntil([&] { return watcher.registered.size() == itemCount; })) return false;
    // The set shows once all of it is in.
    return iterateUntil([&] {
        // All items are read again on each try, and one that is not yet active fails the whole
        // round. The value is printed variant text, hence the quotes inside the string.
        for (ID<Shortcut> id : controller->order()) {
            if (itemProperty(id, "Status") != "'Active'") return false;
        }
        return true;
    });
}

void MenuBarTest::settle() {
    // A posted reconciliation runs on a later turn; one more task after it
    // means it has run.
    bool done = false;
    // The outer task queues behind work already posted, and the inner one behind whatever that
    // work posted in turn.
    executor.post([&] { executor.post([&] { done = true; }); });
    iterateUntil([&] { return done; });
}

void MenuBarTest::catchUp() {
    std::vector<GDBusConnection*> connections;
    for (ID<Shortcut> id : controller->order()) {
        const StatusNotifierItem& item = controller->item(id)->item();
        // An item has no connection until it is on the bus, and the pointer is needed for the list
        // below.
        iterateUntil([&] { return item.connection() != nullptr; });
        // Items may share a connection, so each distinct one is kept once and caught up once.
        if (std::find(connections.begin(), connections.end(), item.connection()) == connections.end()) {
            connections.push_back(item.connection());
        }
    }
    watcher.catchUp();
    for (GDBusConnection* connection : connections) watcher.catchUp(connection);
}

std::vector<std::string> MenuBarTest::registeredNames(std::size_t from) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < watcher.registered.size(); ++i) {
        GVariant* tip = nullptr;
        const ItemAddress address = itemAddress(watcher.registered[i]);
        // The title is read now, not remembered from the registration, so a renamed item gives its
        // new name and a vanished one "(gone)". `value` owns the variant; `tip` only borrows it
        // and is not released.
        Glib::VariantBase value = property(host.get(), address.busName, address.path, itemInterface, "Title");
        tip = const_cast<GVariant*>(value.gobj());
        names.push_back(tip ? g_variant_get_string(tip, nullptr) : "(gone)");
    }
    return names;
}

std::string MenuBarTest::itemProperty(ID<Shortcut> id, const char* name) {
    ShortcutStatusItem* item = controller->item(id);
    if (!item) return "(no item)";
    // The result is the variant's printed form, so a string property comes back in single quotes,
    // as 'Active' does.
    return print(property(host.get(), item->item().busName(), item->item().objectPath(), itemInterface, name));
}

Reply MenuBarTest::itemCall(ID<Shortcut> id, const char* method, GVariant* parameters) {
    ShortcutStatusItem* item = controller->item(id);
    if (!item) return Reply{{}, "no item"};
    return call(host.get(), item->item().busName(), item->item().objectPath(), itemInterface, method, parameters);
}

Reply MenuBarTest::menuCall(ID<Shortcut> id, const char* method, GVariant* parameters) {
    ShortcutStatusItem* item = controller->item(id);
    if (!item) return Reply{{}, "no item"};
    // The menu lives on the item's bus name but under its own object path and interface.
    return call(host.get(), item->item().busName(), item->item().menuPath(), menuInterface, method, parameters);
}

std::string MenuBarTest::menuText(ID<Shortcut> id) {
    // Asks for the tree from root 0, to unlimited depth (-1), with an empty name list standing for
    // all properties.
    Reply layout = menuCall(id, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (!layout.value) return "(error) " + layout.error;
    // The reply is a revision number followed by the layout, so child 1 is the root node.
    GVariant* root = g_variant_get_child_value(const_cast<GVariant*>(layout.value.gobj()), 1);
    int ignored = -1;
    std::string text = nodeText(root, "", ignored);
    g_variant_unref(root);
    return text;
}

// The label is compared without the "*" that menuText shows. A failed call gives -1 too, the same
// as a missing row.
int MenuBarTest::rowID(ID<Shortcut> id, const std::string& label) {
    Reply layout = menuCall(id, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (!layout.value) return -1;
    GVariant* root = g_variant_get_child_value(const_cast<GVariant*>(layout.value.gobj()), 1);
    int found = -1;
    nodeText(root, label, found);
    g_variant_unref(root);
    return found;
}

} // namespace vellquin::testing
