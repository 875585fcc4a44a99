#include "Platform/StatusItemBus.hpp"

#include "Platform/Log.hpp"

namespace vellquin {

StatusItemBus::StatusItemBus() : cancellable_(g_cancellable_new()) {}

std::shared_ptr<StatusItemBus> StatusItemBus::open() {
    std::shared_ptr<StatusItemBus> bus(new StatusItemBus());
    // The address is read from the environment or names the runtime
    // folder's socket, but with neither GIO starts `dbus-launch` and waits
    // for it: asked on a worker thread, so the main thread never waits.
    GTask* task = g_task_new(nullptr, bus->cancellable_.get(), addressFound, new std::weak_ptr<StatusItemBus>(bus));
    g_task_run_in_thread(task, [](GTask* asked, gpointer, gpointer, GCancellable* cancellable) {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error);
        if (address) {
            g_task_return_pointer(asked, address, g_free);
        } else {
            g_task_return_error(asked, error);
        }
    });
    g_object_unref(task);
    return bus;
}

void StatusItemBus::addressFound(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<StatusItemBus>> way(static_cast<std::weak_ptr<StatusItemBus>*>(data));
    GError* raw = nullptr;
    g_autofree gchar* address = static_cast<gchar*>(g_task_propagate_pointer(G_TASK(result), &raw));
    GErrorPtr error(raw);
    const std::shared_ptr<StatusItemBus> bus = way->lock();
    if (!bus) return; // its items went meanwhile
    if (!address) {
        bus->failed_ = true;
        bus->waiting_.clear();
        Log::statusItem().error(std::string("status items: no session bus: ") + (error ? error->message : "unknown"));
        return;
    }
    // A connection of its own: the watcher sees the set's items under its
    // unique name, and closing it takes exactly them out of the tray.
    g_dbus_connection_new_for_address(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, bus->cancellable_.get(), opened, new std::weak_ptr<StatusItemBus>(bus));
}

StatusItemBus::~StatusItemBus() {
    g_cancellable_cancel(cancellable_.get());
    // Hosts drop every item of the set as the name goes.
    if (connection_) g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
}

void StatusItemBus::opened(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<StatusItemBus>> way(static_cast<std::weak_ptr<StatusItemBus>*>(data));
    GError* raw = nullptr;
    GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_finish(result, &raw));
    GErrorPtr error(raw);
    // Held for the callback: the work may let the items' last hold go.
    const std::shared_ptr<StatusItemBus> self = way->lock();
    if (!self) {
        // Its items went while it opened.
        if (connection) g_dbus_connection_close(connection.get(), nullptr, nullptr, nullptr);
        return;
    }
    StatusItemBus& bus = *self;
    if (!connection) {
        bus.failed_ = true;
        bus.waiting_.clear();
        Log::statusItem().error(std::string("status items: cannot reach the session bus: ") +
                                (error ? error->message : "unknown"));
        return;
    }
    bus.connection_ = std::move(connection);
    // Work may hand more work; through a copy.
    auto waiting = std::move(bus.waiting_);
    bus.waiting_.clear();
    for (auto& work : waiting) work(bus.connection_.get());
}

void StatusItemBus::whenReady(std::function<void(GDBusConnection*)> work) {
    if (failed_) return;
    if (connection_) {
        work(connection_.get());
        return;
    }
    waiting_.push_back(std::move(work));
}

std::string StatusItemBus::uniqueName() const {
    if (!connection_) return {};
    const gchar* name = g_dbus_connection_get_unique_name(connection_.get());
    return name ? name : "";
}

} // namespace vellquin
