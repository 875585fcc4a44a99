#pragma once
// Helpers of the platform tests: the real GLib main loop iterated until a
// condition holds, D-Bus calls answered by code in this process, and a
// stand-in org.kde.StatusNotifierWatcher that records what registers.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <glibmm/variant.h>

#include "Support/Executor.hpp"
#include "support/MainLoopWait.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellquin::testing {

// The run's private XDG tree (set up in main).
std::filesystem::path& testRoot();

// Iterates the default main context until the condition holds; false when
// the time ran out first. Every source runs on the way, whatever its
// priority (support/MainLoopWait.hpp).
bool iterateUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = waitLimit);

// The waits below each end on an event, never on a time; each gives up
// (false) after `timeout` only so a fault fails the case instead of hanging.

// Runs the main loop until the widget's window has drawn a frame begun
// after this call (its frame clock's after-paint): what changed before has
// been laid out and drawn. The widget must be realized.
bool nextFrame(GtkWidget* widget, std::chrono::milliseconds timeout = waitLimit);

// Runs the main loop until every task posted to the executor before this
// call has run: posted tasks run in order.
bool drained(Executor& executor, std::chrono::milliseconds timeout = waitLimit);

// Runs the main loop until nothing more urgent than idle work is ready: an
// idle source of its own, at the lowest priority, has run.
bool untilIdle(std::chrono::milliseconds timeout = waitLimit);

// Runs the main loop until GDK has taken in every X event the server sent
// it before this call (input another client made included): a property
// change on a window of GDK's own connection comes back behind them.
bool xRoundTrip(std::chrono::milliseconds timeout = waitLimit);

// A session-bus connection of its own, as another process would have.
using Connection = std::unique_ptr<GDBusConnection, void (*)(GDBusConnection*)>;
Connection newBusConnection();

// A session bus that takes connections and never answers them until hung
// up: made before anything in the process reaches the session bus (each
// case is a process of its own), it is the bus the process finds, so a
// caller that waits for the bus on the main thread is still waiting. It
// hangs up by itself after `guard`, so such a caller fails its case rather
// than hanging it.
class SilentBus {
public:
    explicit SilentBus(std::chrono::milliseconds guard = std::chrono::seconds(10));
    ~SilentBus();
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    // Closes every connection and the bus: whoever waits for it fails.
    void hangUp();

private:
    int listener_ = -1;
    int wake_ = -1;
    std::thread thread_;
};

struct Reply {
    Glib::VariantBase value; // the reply's arguments as one tuple
    std::string error;       // the remote error's message when it failed
};
// Calls a method and runs the main loop until the answer is in.
Reply call(GDBusConnection* connection, const std::string& busName, const std::string& path,
           const std::string& interface, const std::string& method, GVariant* parameters = nullptr);
// A value as GLib prints it ("(none)" for no value), with or without type
// annotations.
std::string print(const Glib::VariantBase& value, bool withTypes = false);

// org.freedesktop.DBus.Properties.Get: the value, or an empty one.
Glib::VariantBase property(GDBusConnection* connection, const std::string& busName, const std::string& path,
                           const std::string& interface, const std::string& name);

// Records the names of the signals a sender emits on one interface (from
// one object when a path is given).
class SignalRecorder {
public:
    SignalRecorder(GDBusConnection* connection, const std::string& sender, const std::string& interface,
                   const std::string& path = {});
    ~SignalRecorder();
    std::vector<std::string> signals;

private:
    GDBusConnection* connection_;
    guint subscription_;
};

// Where a host finds an item the watcher lists: "BUS/PATH" (a path the
// item registered by, on its connection's unique name), or a bus name
// alone, at /StatusNotifierItem.
struct ItemAddress {
    std::string busName;
    std::string path;
};
ItemAddress itemAddress(const std::string& registered);
// The item's menu path, from its Menu property as hosts read it; empty when
// it does not answer.
std::string itemMenuPath(GDBusConnection* host, const ItemAddress& item);

// A tiny org.kde.StatusNotifierWatcher on a connection of its own. It
// says whether a host shows the items, and records each registration
// ("registered ITEM", ITEM as the watcher lists it: a path is listed after
// the caller's unique name) and each registered item whose bus name goes
// away ("gone ITEM"), in order. A slow one holds its
// answers until asked to give them.
class TestWatcher {
public:
    TestWatcher();
    ~TestWatcher();
    TestWatcher(const TestWatcher&) = delete;
    TestWatcher& operator=(const TestWatcher&) = delete;

    bool ownsName() const { return owned_; }
    GDBusConnection* connection() const { return connection_.get(); }
    std::vector<std::string> events;
    std::vector<std::string> registered; // the services, in registration order

    // What IsStatusNotifierHostRegistered says.
    bool hostRegistered = true;
    // Says that a host came up (StatusNotifierHostRegistered).
    void announceHost();

    // Registrations are answered only through answer() while set.
    bool holdsAnswers = false;
    std::size_t unanswered() const { return held_.size(); }
    // Answers the oldest held registration; false when none is held.
    bool answer();
    // Gives up the watcher's name (a panel that quits) and takes it again
    // (one that starts); the object and the records stay.
    void releaseName();
    bool takeName();
    // Returns once everything `from` (by default this process's shared
    // session-bus connection, the one the app's watcher client uses; items
    // register over their own bus) sent before has reached the watcher: the
    // bus keeps one sender's messages in order.
    void catchUp(GDBusConnection* from = nullptr);

private:
    static void methodCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self);
    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer self);

    Connection connection_;
    guint object_ = 0;
    bool owned_ = false;
    std::vector<guint> nameWatches_;
    std::vector<GDBusMethodInvocation*> held_;
};

// A stand-in desktop portal: org.freedesktop.portal.Desktop on a
// connection of its own, speaking the GlobalShortcuts interface's documented
// calls and signals (version 1). Without `globalShortcuts` the object has no
// such interface, as GNOME 43's portal. It records each call ("CreateSession",
// "BindShortcuts SESSION id=TRIGGER (description) ...", "Close SESSION"),
// answers every request through its Request object's Response signal, binds
// whatever is asked as if the person accepted it (unless `declines`), and
// emits Activated on demand. The answers to BindShortcuts can be held.
class TestPortal {
public:
    explicit TestPortal(bool globalShortcuts = true);
    ~TestPortal();
    TestPortal(const TestPortal&) = delete;
    TestPortal& operator=(const TestPortal&) = delete;

    bool ownsName() const { return owned_; }
    std::vector<std::string> events;
    // The sessions made and not closed, oldest first.
    std::vector<std::string> sessions;
    // The person cancels the desktop's dialog (response 1).
    bool declines = false;
    // Sessions are refused (response 2, no session made).
    bool refusesSessions = false;
    // BindShortcuts' Response waits for answer() while set.
    bool holdsAnswers = false;
    std::size_t unanswered() const { return held_.size(); }
    bool answer();

    // A key bound in a session is pressed.
    void activate(const std::string& session, const std::string& id);
    // The person picked other keys in the desktop's settings.
    void changeTrigger(const std::string& session, const std::string& id, const std::string& trigger);

    // The desktop's colour scheme its Settings interface reads
    // ("org.freedesktop.appearance" "color-scheme"); none: the key is not
    // there.
    std::optional<guint32> colorScheme;
    // The person changes it: SettingChanged.
    void changeColorScheme(guint32 value);

private:
    struct Held {
        std::string sender;
        std::string path;
        GVariant* results;
    };
    static void methodCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self);
    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer self);
    void respond(const std::string& sender, const std::string& path, guint32 code, GVariant* results);

    Connection connection_;
    bool owned_ = false;
    std::vector<guint> objects_;
    std::vector<std::pair<std::string, guint>> sessionObjects_;
    std::vector<Held> held_;
};

// GTK on the X display, set up once; false when there is no display.
bool gtkReady();

// The first drop target among a widget's controllers; nullptr when none.
GtkDropTarget* dropTargetOf(GtkWidget* widget);

} // namespace vellquin::testing
