#pragma once
// The app's side of the tray's registry: it watches for
// org.kde.StatusNotifierWatcher on the session bus and registers every
// status item with it, now or when a watcher appears later (also when the
// panel restarts). Items are registered in the order they ask, one at a
// time: the next call goes out after the watcher has answered the last, so
// a list registered last to first reaches the host in that order (a watcher
// handling calls concurrently could otherwise announce them out of order).
// A name taken back before its turn is never sent; a watcher that appears
// gets every item again, from the first, and answers still due from the
// previous watcher are ignored.
//
// Whether a host shows the items is the watcher's
// IsStatusNotifierHostRegistered, read when a watcher appears and followed
// through its StatusNotifierHostRegistered and ...Unregistered signals.
//
// A missing watcher (stock GNOME without an item host, say) is logged and
// reported through signalNoWatcher(), so the app can show a window instead
// of staying invisible. It must outlive the items made with it. Main thread
// only.

#include "Platform/GObjectPtr.hpp"

#include <gio/gio.h>
#include <sigc++/signal.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vellquin {

class StatusNotifierWatcherClient {
public:
    enum class State { unknown, present, absent };

    StatusNotifierWatcherClient();
    ~StatusNotifierWatcherClient();
    StatusNotifierWatcherClient(const StatusNotifierWatcherClient&) = delete;
    StatusNotifierWatcherClient& operator=(const StatusNotifierWatcherClient&) = delete;

    // Starts watching on the session bus (reached asynchronously); the
    // answer arrives through the main loop. Connect the signals first. Calling it again does nothing.
    void start();

    State state() const { return state_; }
    // No watcher: once at start when there is none (or no session bus), and
    // each time the watcher goes away.
    sigc::signal<void()>& signalNoWatcher() { return noWatcher_; }
    // A watcher appeared; registering the items with it has begun.
    sigc::signal<void()>& signalWatcherAppeared() { return watcherAppeared_; }

    // The watcher reports a host that shows the items.
    bool isHostRegistered() const { return hostRegistered_; }
    // A host came up: the watcher's property read true, or it said so.
    sigc::signal<void()>& signalHostRegistered() { return hostAppeared_; }

    // For StatusNotifierItem: an item to show, exported at `path` on
    // `connection` (registered by path, so the call goes out on that
    // connection and the watcher knows the item by its unique name), or one
    // to forget (hosts drop items themselves when the connection goes).
    void add(GDBusConnection* connection, const std::string& path);
    void remove(GDBusConnection* connection, const std::string& path);
    // The items to show as the watcher lists them ("UNIQUE-NAME/PATH"), in
    // registration order.
    std::vector<std::string> items() const;
    // Whether the current watcher has answered the item's registration
    // (a refusal counts: it holds up nothing), and each answer as it comes.
    bool isAnswered(GDBusConnection* connection, const std::string& path) const;
    sigc::signal<void()>& signalAnswered() { return answered_; }

private:
    static void busReady(GObject*, GAsyncResult* result, gpointer self);
    static void nameAppeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
    static void nameVanished(GDBusConnection*, const gchar* name, gpointer self);
    struct Entry {
        std::shared_ptr<GDBusConnection> connection; // a reference of its own
        std::string path;
        bool answered = false;
        bool is(GDBusConnection* other, const std::string& otherPath) const {
            return connection.get() == other && path == otherPath;
        }
    };
    struct Call;
    static void registered(GObject* source, GAsyncResult* result, gpointer call);
    // Sends the next waiting registration unless one is unanswered.
    void registerNext();
    // Drops the waiting registrations and any unanswered one's turn.
    void restartChain();
    void reportAbsent(const char* why);
    // Reads the host property of the current watcher and follows its signals.
    void followHost(GDBusConnection* connection, const gchar* owner);
    void forgetHost();
    void setHostRegistered(bool registered);
    static void hostRead(GObject* source, GAsyncResult* result, gpointer call);
    static void hostSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* signal, GVariant* parameters, gpointer self);

    State state_ = State::unknown;
    bool started_ = false;
    GObjectPtr<GDBusConnection> connection_;
    GObjectPtr<GCancellable> cancellable_;
    guint watch_ = 0;
    std::string watcherOwner_; // the current watcher's unique name, empty while none
    std::vector<Entry> items_;
    std::deque<Entry> waiting_; // still to send to the current watcher
    bool awaitingReply_ = false;
    // Grows with every watcher (and every loss of one): a reply of an older
    // chain does not move the current one on.
    unsigned chain_ = 0;
    bool hostRegistered_ = false;
    guint hostSubscription_ = 0;
    sigc::signal<void()> hostAppeared_;
    sigc::signal<void()> noWatcher_;
    sigc::signal<void()> watcherAppeared_;
    sigc::signal<void()> answered_;
};

} // namespace vellquin
