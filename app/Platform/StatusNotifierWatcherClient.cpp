/*
 * Keeps the list of tray items and registers them, one call at a time, with whichever process owns
 * the watcher's bus name. start() fetches the session bus and watches that name; when an owner
 * appears, all of items_ is queued in waiting_, and registerNext() and registered() hand the queue
 * on from reply to reply. chain_ changes whenever an owner comes or goes, so that replies meant
 * for an earlier one are recognised and dropped. Beside this it follows whether a tray host is
 * registered, by one property read and by signals.
 */
#include "Platform/StatusNotifierWatcherClient.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Platform/Log.hpp"

#include <algorithm>
#include <memory>

namespace vellquin {

namespace {
// Serves both as the bus name to watch and as the interface name in the registration call.
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
} // namespace

StatusNotifierWatcherClient::StatusNotifierWatcherClient() : cancellable_(g_cancellable_new()) {}

// Cancelling makes outstanding calls finish with a cancelled error, which their callbacks check
// before they touch the client. An id of 0 means that nothing was subscribed or watched.
StatusNotifierWatcherClient::~StatusNotifierWatcherClient() {
    g_cancellable_cancel(cancellable_.get());
    if (hostSubscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_.get(), hostSubscription_);
    if (watch_ != 0) g_bus_unwatch_name(watch_);
}

void StatusNotifierWatcherClient::start() {
    // Later calls do nothing, even after the bus could not be reached.
    if (started_) return;
    started_ = true;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), busReady, this);
}

void StatusNotifierWatcherClient::busReady(GObject*, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    GObjectPtr<GDBusConnection> connection(g_bus_get_finish(result, &raw));
    GErrorPtr error(raw);
    // Cancelled means the client is gone; the callback never touches it.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* client = static_cast<StatusNotifierWatcherClient*>(self);
    if (!connection) {
        client->reportAbsent(error ? error->message : "no session bus");
        return;
    }
    client->connection_ = std::move(connection);
    // GLib reports the name's state once after the watch begins, so nameVanished() also runs when
    // there was no watcher to start with.
    client->watch_ = g_bus_watch_name_on_connection(client->connection_.get(), watcherName,
                                                    G_BUS_NAME_WATCHER_FLAGS_NONE, nameAppeared, nameVanished,
                                                    client, nullptr);
}

// An entry is identified by connection and path together; adding it again changes nothing. Without
// a watcher it only joins items_, and nameAppeared() queues it later. The entry takes a reference
// to the connection, so that stays valid while the item waits its turn.
void StatusNotifierWatcherClient::add(GDBusConnection* connection, const std::string& path) {
    auto same = [&](const Entry& entry) { return entry.is(connection, path); };
    if (std::any_of(items_.begin(), items_.end(), same)) return;
    Entry entry{std::shared_ptr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(connection)), GObjectUnref{}), path};
    items_.push_back(entry);
    if (state_ != State::present) return;
    waiting_.push_back(std::move(entry));
    registerNext();
}

// Sends nothing to the watcher and does not withdraw a call already out: its reply then matches no
// entry and merely moves the queue on.
void StatusNotifierWatcherClient::remove(GDBusConnection* connection, const std::string& path) {
    auto same = [&](const Entry& entry) { return entry.is(connection, path); };
    std::erase_if(items_, same);
    std::erase_if(waiting_, same);
}

std::vector<std::string> StatusNotifierWatcherClient::items() const {
    std::vector<std::string> listed;
    for (const Entry& entry : items_) {
        const gchar* unique = g_dbus_connection_get_unique_name(entry.connection.get());
        // The two parts are joined without a separator, as the path brings its own slash: ":1.42"
        // and "/StatusNotifierItem/3" give ":1.42/StatusNotifierItem/3".
        listed.push_back(std::string(unique ? unique : "") + entry.path);
    }
    return listed;
}

// True once the watcher's call has finished, even with an error, so it does not prove that the
// item was accepted. False for an item not in the list.
bool StatusNotifierWatcherClient::isAnswered(GDBusConnection* connection, const std::string& path) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const Entry& entry) { return entry.is(connection, path) && entry.answered; });
}

void StatusNotifierWatcherClient::restartChain() {
    // A call still out keeps the old number: sent under 1, it comes back when chain_ is 2, and
    // registered() ignores it. That is why awaitingReply_ is cleared here; the ignored reply will
    // not do it, and the new queue would never start.
    ++chain_;
    awaitingReply_ = false;
    waiting_.clear();
}

void StatusNotifierWatcherClient::nameAppeared(GDBusConnection* connection, const gchar*, const gchar* owner,
                                               gpointer self) {
    auto* client = static_cast<StatusNotifierWatcherClient*>(self);
    // Calls go to the owner's unique name: no look-ups, and nothing goes to
    // a later owner by accident.
    client->watcherOwner_ = owner;
    // The owner and the state must both be set before registerNext(), which sends nothing without
    // them.
    client->state_ = State::present;
    Log::statusItem().info(std::string("StatusNotifierWatcher found at ") + owner);
    client->restartChain();
    // Each is sent to this watcher afresh.
    for (Entry& entry : client->items_) entry.answered = false;
    // Queues copies in the order the items were added. items_ keeps its own entries, so the next
    // watcher can be given all of them again.
    client->waiting_.assign(client->items_.begin(), client->items_.end());
    client->registerNext();
    client->followHost(connection, owner);
    client->watcherAppeared_.emit();
}

// items_ is left alone, so the items are registered again when a watcher returns. Queue and host
// state are reset before reportAbsent(), whose listeners then see nothing of the old watcher.
void StatusNotifierWatcherClient::nameVanished(GDBusConnection*, const gchar*, gpointer self) {
    auto* client = static_cast<StatusNotifierWatcherClient*>(self);
    client->watcherOwner_.clear();
    client->restartChain();
    client->forgetHost();
    client->reportAbsent("no StatusNotifierWatcher on the session bus");
}

void StatusNotifierWatcherClient::reportAbsent(const char* why) {
    state_ = State::absent;
    // Said once what follows from it (the Manager opened in the tray's
    // place) is done: a signal sent to quit on that line is taken at once.
    noWatcher_.emit();
    Log::statusItem().notice(std::string("status items cannot show: ") + why);
}

// What one registration call needs when its reply comes. The client pointer may be used only if
// the call was not cancelled. Holding the connection keeps its address from being reused, so the
// comparison in registered() cannot match another connection.
struct StatusNotifierWatcherClient::Call {
    StatusNotifierWatcherClient* client;
    std::shared_ptr<GDBusConnection> connection;
    std::string path;
    unsigned chain;
};

// Does nothing while a call is out, so it can be called after any change. One call at a time makes
// the items reach the watcher in the order they were added, though each has its own connection to
// send on.
void StatusNotifierWatcherClient::registerNext() {
    if (awaitingReply_ || state_ != State::present || watcherOwner_.empty() || waiting_.empty()) return;
    Entry next = std::move(waiting_.front());
    waiting_.pop_front();
    auto* call = new Call{this, next.connection, next.path, chain_};
    // Cleared by registered() whatever the outcome, a timeout included, so a watcher that stays
    // silent delays the queue but does not stop it.
    awaitingReply_ = true;
    // Sent on the item's own connection: the watcher takes a path as the
    // item of the connection that calls.
    g_dbus_connection_call(next.connection.get(), watcherOwner_.c_str(), watcherPath, watcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", next.path.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_.get(), registered, call);
}

void StatusNotifierWatcherClient::registered(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership first, so that each early return below frees the call.
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* raw = nullptr;
    // The answer is empty: only its error counts.
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw))
        g_variant_unref(reply);
    GErrorPtr error(raw);
    // Cancelled means the client is gone; the callback never touches it.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    StatusNotifierWatcherClient& client = *call->client;
    // Must come before any change to the client: a stale reply would otherwise clear
    // awaitingReply_ while the new chain's call is out, and two calls would run at once.
    if (call->chain != client.chain_) return;
    // Closed: the item's set left the tray while its call was out.
    if (error && !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CLOSED)) {
        // Removes the D-Bus error name that GLib puts before the message, for a readable log line.
        g_dbus_error_strip_remote_error(error.get());
        Log::statusItem().error("could not register " + call->path + " with the StatusNotifierWatcher: " +
                                error->message);
    }
    // A refused item does not hold up the rest.
    for (Entry& entry : client.items_) {
        if (entry.is(call->connection.get(), call->path)) entry.answered = true;
    }
    // Cleared before registerNext(), which would otherwise return at once. Listeners of answered_
    // are told last, with the entry marked and the next call sent.
    client.awaitingReply_ = false;
    client.registerNext();
    client.answered_.emit();
}

namespace {
struct WatcherHostCall {
    StatusNotifierWatcherClient* client;
    unsigned chain;
};
} // namespace

// Subscribes before reading the property, so a host that registers between the two is not missed.
// The read is needed as well, because a host registered earlier sends no new signal. The
// connection must be the one in connection_, through which forgetHost() unsubscribes.
void StatusNotifierWatcherClient::followHost(GDBusConnection* connection, const gchar* owner) {
    forgetHost();
    // Bound to the owner's unique name, as the proxy is.
    hostSubscription_ = g_dbus_connection_signal_subscribe(connection, owner, "org.kde.StatusNotifierWatcher",
                                                           nullptr, watcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                           hostSignal, this, nullptr);
    g_dbus_connection_call(connection, owner, watcherPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_.get(), hostRead,
                           new WatcherHostCall{this, chain_});
}

void StatusNotifierWatcherClient::forgetHost() {
    if (hostSubscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(connection_.get(), hostSubscription_);
        hostSubscription_ = 0;
    }
    // Reset directly and without a signal, so the next watcher's first yes counts as a change and
    // emits hostAppeared_ again.
    hostRegistered_ = false;
}

void StatusNotifierWatcherClient::setHostRegistered(bool registered) {
    // The signal and the property read may both report the same host; only the first of them emits
    // hostAppeared_. Losing the host is recorded but not announced.
    if (registered == hostRegistered_) return;
    hostRegistered_ = registered;
    if (registered) hostAppeared_.emit();
}

void StatusNotifierWatcherClient::hostRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<WatcherHostCall> call(static_cast<WatcherHostCall*>(data));
    GError* raw = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
    GErrorPtr error(raw);
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    StatusNotifierWatcherClient& client = *call->client;
    // An answer of an earlier watcher says nothing of this one.
    if (call->chain != client.chain_ || !reply) return;
    g_autoptr(GVariant) boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    // The reply type "(v)" lets the variant hold anything, so its type is checked before it is
    // read as a boolean; another type counts as no.
    const bool registered = g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(boxed);
    // A signal that came first has the last word only when it said yes.
    if (registered) client.setHostRegistered(true);
}

void StatusNotifierWatcherClient::hostSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                             const gchar* signal, GVariant*, gpointer self) {
    auto* client = static_cast<StatusNotifierWatcherClient*>(self);
    // The subscription names no signal, so others of the watcher's interface arrive here too and
    // fall through. It is bound to one owner and dropped with it, so no chain check is needed.
    if (g_strcmp0(signal, "StatusNotifierHostRegistered") == 0) {
        client->setHostRegistered(true);
    } else if (g_strcmp0(signal, "StatusNotifierHostUnregistered") == 0) {
        client->setHostRegistered(false);
    }
}

} // namespace vellquin
