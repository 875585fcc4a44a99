/*
 * Claims the tray watcher's bus name from a background thread and records which items register and
 * when. The constructor starts the thread and waits while it connects, exports the object and asks
 * for the name. After that the thread runs a main loop whose callbacks fill the list that the
 * measuring thread reads under a mutex. Check ownsName() before measuring, since items register
 * with whoever holds the name.
 */
#pragma once
// A stand-in tray: org.kde.StatusNotifierWatcher on a session-bus
// connection of its own, served on a thread of its own; it takes every item
// and says a host is there, so the app under measure runs as under a
// desktop panel (with no watcher it opens the Manager with a notice).

#include "support/AppProcess.hpp"

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vellquin::bench {

class StandInWatcher {
public:
    StandInWatcher() {
        thread_ = std::thread([this] { run(); });
        // ready_ is set after the name request has been answered, so ownsName() is settled once
        // this wait sees it.
        vellquin::testing::pollUntil([this] { return ready_.load(); }, std::chrono::seconds(10));
    }
    ~StandInWatcher() {
        if (loop_) g_main_loop_quit(loop_);
        thread_.join();
    }
    StandInWatcher(const StandInWatcher&) = delete;
    StandInWatcher& operator=(const StandInWatcher&) = delete;

    // False without a session bus, and when another watcher already holds the name.
    bool ownsName() const { return owned_; }
    // Returns a copy, so the caller can walk it while further items register. Entries are in order
    // of arrival; one that registers twice is listed twice, and none is removed when its app
    // quits.
    std::vector<std::string> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    // When the first item registered since the last reset().
    std::optional<std::chrono::steady_clock::time_point> firstRegistration() const {
        std::lock_guard lock(mutex_);
        return first_;
    }
    // Clears the time but keeps the items, so call it just before the start that is to be timed.
    void reset() {
        std::lock_guard lock(mutex_);
        first_.reset();
    }

private:
    // GDBus checks calls against this description before it hands them on, so methodCall() can
    // unpack its string without testing the type.
    static constexpr const char* xml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
        <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
        <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
        <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
        <property name="ProtocolVersion" type="i" access="read"/>
        </interface></node>)";

    void run() {
        GMainContext* context = g_main_context_new();
        // GDBus delivers an object's calls on the context that was the thread's default when the
        // object was registered, so this must come before serve(); otherwise they would go to the
        // program's main context.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // A private connection rather than the process's shared one, so closing it below disturbs
        // nobody else. The message bus flag makes GDBus say Hello to the bus and get a unique
        // name.
        GDBusConnection* connection =
            address ? g_dbus_connection_new_for_address_sync(
                          address,
                          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                          nullptr, nullptr, nullptr)
                    : nullptr;
        g_free(address);
        if (connection) serve(connection);
        // Set on failure too, so the constructor doesn't sit out its ten seconds when there is no
        // bus.
        ready_ = true;
        // Without the name there is nothing to serve, and the thread goes straight to the
        // clean-up.
        if (owned_) g_main_loop_run(loop_);
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_context_pop_thread_default(context);
        g_main_loop_unref(loop_);
        g_main_context_unref(context);
    }

    void serve(GDBusConnection* connection) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable table = {&methodCall, &getProperty, nullptr, {}};
        // Exported before the name is requested, so a client that sees the name appear finds the
        // object already there.
        g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", node->interfaces[0], &table, this,
                                          nullptr, nullptr);
        // The registration keeps its own reference to the interface description.
        g_dbus_node_info_unref(node);
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return;
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        // If another watcher owns the name, the bus answers 3 (exists) instead of queueing the
        // request, and owned_ stays false.
        owned_ = result == 1; // the primary owner
    }

    static void methodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<StandInWatcher*>(data);
        if (std::string_view(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            std::lock_guard lock(self->mutex_);
            // A path names an object of the caller: listed after its unique name.
            self->items_.emplace_back(service[0] == '/' ? std::string(sender) + service : std::string(service));
            // Later registrations leave the time alone until reset() clears it.
            if (!self->first_) self->first_ = std::chrono::steady_clock::now();
        }
        // Neither method has a result, so both get an empty reply; a host's registration is
        // answered but not recorded.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer data) {
        auto* self = static_cast<StandInWatcher*>(data);
        const std::string_view property(name);
        if (property == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (property == "ProtocolVersion") return g_variant_new_int32(0);
        // The one property left is RegisteredStatusNotifierItems, as GDBus refuses names the
        // description lacks.
        GVariantBuilder names;
        g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
        std::lock_guard lock(self->mutex_);
        for (const std::string& item : self->items_) g_variant_builder_add(&names, "s", item.c_str());
        return g_variant_builder_end(&names);
    }

    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::atomic<bool> ready_ = false;
    std::atomic<bool> owned_ = false;
    // Guards items_ and first_, written on the bus thread and read on the caller's; the two flags
    // are atomic instead.
    mutable std::mutex mutex_;
    std::vector<std::string> items_;
    std::optional<std::chrono::steady_clock::time_point> first_;
};

} // namespace vellquin::bench
