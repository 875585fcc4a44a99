#pragma once
// The app's side of the tray's registry: it watches for
// org.kde.StatusNotifierWatcher on the session bus and registers every
// status item with it, now or when a watcher appears later (also when the
// panel restarts). Items are registered in the order they ask, so a list
// registered last to first reaches the host in that order.
//
// A missing watcher (stock GNOME without an item host, say) is logged and
// reported through signalNoWatcher(), so the app can show a window instead
// of staying invisible. It must outlive the items made with it. Main thread
// only.

#include <gio/gio.h>
#include <sigc++/signal.h>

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

    // Starts watching on the session bus; the answer arrives through the
    // main loop. Connect the signals first. Calling it again does nothing.
    void start();

    State state() const { return state_; }
    // No watcher: once at start when there is none (or no session bus), and
    // each time the watcher goes away.
    sigc::signal<void()>& signalNoWatcher() { return noWatcher_; }
    // A watcher appeared; the items were registered with it already.
    sigc::signal<void()>& signalWatcherAppeared() { return watcherAppeared_; }

    // For StatusNotifierItem: the bus name of an item to show, or to forget
    // (hosts drop the item themselves when its name goes).
    void add(const std::string& busName);
    void remove(const std::string& busName);
    // The names to show, in registration order.
    const std::vector<std::string>& items() const { return items_; }

private:
    static void nameAppeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
    static void nameVanished(GDBusConnection*, const gchar* name, gpointer self);
    static void registered(GObject* source, GAsyncResult* result, gpointer busName);
    void registerWithWatcher(const std::string& busName);
    void reportAbsent(const char* why);

    State state_ = State::unknown;
    bool started_ = false;
    GDBusConnection* connection_ = nullptr;
    GCancellable* cancellable_;
    guint watch_ = 0;
    GDBusProxy* watcher_ = nullptr; // the generated watcher proxy, to its current owner
    std::vector<std::string> items_;
    sigc::signal<void()> noWatcher_;
    sigc::signal<void()> watcherAppeared_;
};

} // namespace vellquin
