#include "app/Platform/PlatformTestSupport.hpp"

#include "Platform/AppStyle.hpp"
#include "Platform/Rendering.hpp"
#include "support/MainLoopWait.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

// GDK's X11 header brings Xlib's macros: after every C++ header.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace vellquin::testing {

// One function-local path handed out by reference: the test entry assigns it before the tests run,
// and until then it is empty.
std::filesystem::path& testRoot() {
    static std::filesystem::path root;
    return root;
}

bool iterateUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return runUntil(condition, timeout);
}

// Waits for one complete paint of the widget's surface. The result is false at once for a widget
// without a frame clock, which is the case while it is unrealized, and false later if no paint
// came in time.
bool nextFrame(GtkWidget* widget, std::chrono::milliseconds timeout) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock) return false;
    bool painted = false;
    // Connected before the frame is requested, so that its paint cannot be missed.
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    // An unchanged widget gives the clock no reason to tick; asking for the paint phase makes a
    // frame happen anyway.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    const bool done = iterateUntil([&] { return painted; }, timeout);
    // The handler writes to a local of this call, so it has to go on the timeout path as well as
    // after success.
    g_signal_handler_disconnect(clock, handler);
    return done;
}

// Posts a marker task and runs the main loop until it has been executed. False means that the
// marker did not run within the timeout.
bool drained(Executor& executor, std::chrono::milliseconds timeout) {
    // Shared with the posted task, which may still run after a timed-out wait has returned; a
    // plain local would be gone by then.
    auto ran = std::make_shared<bool>(false);
    executor.post([ran] { *ran = true; });
    return iterateUntil([&] { return *ran; }, timeout);
}

// Waits until the main loop has had nothing more urgent to do. A low-priority idle source is
// dispatched only when no source of higher priority is ready, so ordinary idles and redraws
// already pending go first.
bool untilIdle(std::chrono::milliseconds timeout) {
    auto ran = std::make_shared<bool>(false);
    // The source holds its own share: it may outlive a wait that gave up.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer flag) -> gboolean {
            **static_cast<std::shared_ptr<bool>*>(flag) = true;
            // The source runs once; removing it also calls the destroy function, which frees the
            // heap-allocated share.
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<bool>(ran), [](gpointer flag) { delete static_cast<std::shared_ptr<bool>*>(flag); });
    return iterateUntil([&] { return *ran; }, timeout);
}

// Waits until the X server has processed what GDK's connection sent before this call. It changes a
// property on a private window and waits for the notification: requests of one connection are
// handled in order, so by then the earlier ones are done and their events were queued ahead of it.
// False without an X11 display or after the timeout.
bool xRoundTrip(std::chrono::milliseconds timeout) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    // An unmapped window of GDK's connection, watched for property changes;
    // each change comes back once, in order, so counting them is enough.
    struct Marker {
        ::Window window;
        Atom name;
        // The two counters pair changes sent with notifications received; back trails sent while a
        // change is under way.
        unsigned long sent = 0;
        unsigned long back = 0;
    };
    // Made on the first call and kept for the rest of the process, since the signal handler
    // connected here keeps pointing at it.
    static Marker* marker = [&] {
        auto* made = new Marker{XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0),
                                XInternAtom(x, "_VELLQUIN_TEST_ROUND_TRIP", False)};
        // Without this selection the server would not report the window's property changes and the
        // wait could only time out.
        XSelectInput(x, made->window, PropertyChangeMask);
        g_signal_connect(display, "xevent", G_CALLBACK(+[](GdkDisplay*, gpointer event, gpointer data) -> gboolean {
                             const auto* xevent = static_cast<const XEvent*>(event);
                             auto* m = static_cast<Marker*>(data);
                             // Returning FALSE leaves events of other windows, and other events of
                             // this one, to GDK's normal handling; TRUE below ends the handling of
                             // the marker's own.
                             if (xevent->type != PropertyNotify || xevent->xproperty.window != m->window) return FALSE;
                             ++m->back;
                             return TRUE;
                         }),
                         made);
        return made;
    }();
    // Each call has its own number. If an earlier call gave up with three sent and two back, this
    // one sends the fourth and waits for back to reach 4, so the late third notification does not
    // end the wait early. The value is a long because Xlib reads 32-bit format data as an array of
    // longs, also where a long has 64 bits.
    const long value = static_cast<long>(++marker->sent);
    XChangeProperty(x, marker->window, marker->name, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    // Xlib only buffers the request; it has to leave before the loop starts waiting for its echo.
    XFlush(x);
    // Copied, because a nested call made from the loop could raise the counter and lengthen this
    // wait.
    const unsigned long expected = marker->sent;
    return iterateUntil([&] { return marker->back >= expected; }, timeout);
}

// Listens on a socket, names it as the session bus and leaves a thread accepting connections
// without ever reading or writing. Clients therefore connect but get no reply to their handshake
// until hangUp() is called or the guard time runs out, when their sockets are closed.
SilentBus::SilentBus(std::chrono::milliseconds guard)
    : listener_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)), wake_(eventfd(0, EFD_CLOEXEC)) {
    // An abstract name: no path to outgrow a socket's, nothing left behind.
    const std::string name = "vellquin-silent-bus-" + std::to_string(getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which marks the abstract namespace; the name starts
    // after it.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // Abstract names are delimited by length, not by a terminator, so the size must be exact. For
    // process 4711 the name has 24 bytes, and with the 2-byte family field and the leading zero
    // the length is 27; passing the whole structure would bind a different, zero-padded name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 8) != 0) {
        ADD_FAILURE() << "no silent bus: " << std::strerror(errno);
    }
    // Set once the socket listens, so a client that reads the address can connect straight away,
    // even before the thread accepts.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:abstract=" + name).c_str(), TRUE);
    // From here on the listener belongs to the thread, which also closes it; the destructor closes
    // only the wake descriptor.
    thread_ = std::thread([this, guard] {
        std::vector<int> peers;
        // A fixed deadline rather than a timeout per wait: a client that keeps reconnecting cannot
        // extend it.
        const auto end = std::chrono::steady_clock::now() + guard;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd waits[] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
            // The loop ends at the deadline, when poll times out or fails, or when hangUp() has
            // written to the wake descriptor. That last test comes before the accept, so a hang-up
            // wins over a connection waiting at the same moment.
            if (left.count() <= 0 || poll(waits, 2, static_cast<int>(left.count())) <= 0 || waits[1].revents) break;
            const int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Kept open on purpose: closing a peer now would show its client a disconnect instead
            // of silence.
            if (peer >= 0) peers.push_back(peer);
        }
        // Closed with them: a connection tried later is refused at once.
        close(listener_);
        for (int peer : peers) close(peer);
    });
}

// The thread must be joined before the wake descriptor is closed, because it polls that
// descriptor.
SilentBus::~SilentBus() {
    hangUp();
    close(wake_);
}

// Ends the silence: wakes the thread and returns once it has closed the listener and its peers. A
// second call, such as the destructor's after a test's own, finds no joinable thread and does
// nothing.
void SilentBus::hangUp() {
    if (!thread_.joinable()) return;
    // An eventfd takes writes of eight bytes, hence the 64-bit type.
    const std::uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) ADD_FAILURE() << "could not hang up the silent bus";
    thread_.join();
}

// Opens a connection of its own to the session bus instead of GLib's shared one, so it has a
// separate unique name and can be closed without cutting off other users. The result is null if
// there is no address or the connection fails.
Connection newBusConnection() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* connection = address ? g_dbus_connection_new_for_address_sync(
                                                address,
                                                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                nullptr, nullptr, nullptr)
                                          : nullptr;
    g_free(address);
    return Connection(connection, [](GDBusConnection* c) {
        if (!c) return;
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
    });
}

// Makes a method call and runs the main loop until the reply is in, rather than blocking. That
// lets a service living in this same process and loop, such as the watcher or the portal, answer
// it. The reply holds either a value or an error text. Floating parameters are consumed by the
// call.
Reply call(GDBusConnection* connection, const std::string& busName, const std::string& path,
           const std::string& interface, const std::string& method, GVariant* parameters) {
    struct Pending {
        bool done = false;
        Reply reply;
    } pending;
    g_dbus_connection_call(
        connection, busName.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            GError* error = nullptr;
            GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (value) {
                // The finish function hands over a reference, which the wrapper takes over without
                // adding another.
                p->reply.value = Glib::VariantBase(value);
            } else {
                gchar* remote = g_dbus_error_get_remote_error(error);
                // Cuts the "GDBus.Error:" prefix with the remote error's name, leaving the text
                // the service itself sent.
                g_dbus_error_strip_remote_error(error);
                p->reply.error = error->message;
                g_free(remote);
                g_error_free(error);
            }
            p->done = true;
        },
        &pending);
    iterateUntil([&] { return pending.done; });
    return pending.reply;
}

// GVariant's text form; with types, an unsigned 5 reads "uint32 5", without them just "5". An
// empty value gives "(none)" instead of reaching GLib as null.
std::string print(const Glib::VariantBase& value, bool withTypes) {
    if (!value) return "(none)";
    gchar* printed = g_variant_print(const_cast<GVariant*>(value.gobj()), withTypes);
    std::string out = printed;
    g_free(printed);
    return out;
}

// Reads a property through call(), so the main loop runs meanwhile. An error reply gives an empty
// value.
Glib::VariantBase property(GDBusConnection* connection, const std::string& busName, const std::string& path,
                           const std::string& interface, const std::string& name) {
    Reply reply = call(connection, busName, path, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", interface.c_str(), name.c_str()));
    if (!reply.value) return {};
    // The reply to Get is a tuple holding one variant, so two layers come off: the tuple's child
    // is the box, and the box holds the value itself.
    GVariant* boxed = g_variant_get_child_value(reply.value.gobj(), 0);
    GVariant* inner = g_variant_get_variant(boxed);
    g_variant_unref(boxed);
    return Glib::VariantBase(inner);
}

// Records the signals of one sender and interface as text, in order of arrival; an empty path
// matches every object. The callback keeps this object's address and the connection is not
// referenced, so the recorder must stay where it is and the connection must outlive it.
SignalRecorder::SignalRecorder(GDBusConnection* connection, const std::string& sender, const std::string& interface,
                               const std::string& path)
    : connection_(connection) {
    subscription_ = g_dbus_connection_signal_subscribe(
        connection, sender.c_str(), interface.c_str(), nullptr, path.empty() ? nullptr : path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* parameters,
           gpointer self) {
            std::string entry = name;
            // A signal without arguments is recorded by its name alone; one named NewStatus with
            // the string Active becomes "NewStatus ('Active',)".
            if (g_variant_n_children(parameters) > 0) {
                gchar* printed = g_variant_print(parameters, FALSE);
                entry += std::string(" ") + printed;
                g_free(printed);
            }
            static_cast<SignalRecorder*>(self)->signals.push_back(entry);
        },
        this, nullptr);
    // The bus has the match rule once it has answered a later call.
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

SignalRecorder::~SignalRecorder() { g_dbus_connection_signal_unsubscribe(connection_, subscription_); }

namespace {
constexpr const char* watcherXML = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)";
} // namespace

// Puts the watcher object on its own connection first and asks for the well-known name afterwards,
// so a client that sees the name appear finds the object already there. Without a bus it stays an
// empty shell with no object and no name.
TestWatcher::TestWatcher() : connection_(newBusConnection()) {
    if (!connection_) return;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcherXML, nullptr);
    static const GDBusInterfaceVTable vtable = {methodCall, getProperty, nullptr, {}};
    object_ = g_dbus_connection_register_object(connection_.get(), "/StatusNotifierWatcher", node->interfaces[0],
                                                &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    takeName();
}

// Asks the bus for the watcher name without queueing for it, so a name held by someone else is not
// passed on later. Only result 1, primary owner, counts as owned; a failed call counts as not
// owned.
bool TestWatcher::takeName() {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr);
    owned_ = false;
    if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owned_ = result == 1;
        g_variant_unref(reply);
    }
    return owned_;
}

// Gives up the name but keeps the connection and the object, so clients see the watcher vanish and
// takeName() can bring it back.
void TestWatcher::releaseName() {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    owned_ = false;
}

// Answers the oldest held registration, or returns false if none is held.
bool TestWatcher::answer() {
    if (held_.empty()) return false;
    GDBusMethodInvocation* oldest = held_.front();
    // Taken out of the list first: returning a value uses up the invocation, and the destructor
    // answers whatever is still listed.
    held_.erase(held_.begin());
    g_dbus_method_invocation_return_value(oldest, nullptr);
    return true;
}

// Waits until the watcher has handled what the given connection, or the shared session connection
// for null, sent it earlier. It reads a property over that same connection: messages from one
// sender arrive in order, so the reply comes after the earlier registrations were recorded.
void TestWatcher::catchUp(GDBusConnection* from) {
    GDBusConnection* shared = from ? G_DBUS_CONNECTION(g_object_ref(from)) : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!shared) return;
    // The unique name reaches this watcher even while it does not own the well-known one.
    const std::string unique = g_dbus_connection_get_unique_name(connection_.get());
    property(shared, unique, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", "ProtocolVersion");
    g_object_unref(shared);
}

// Held callers get their answer instead of waiting for a timeout, and the name watches end before
// the event list they write to is gone.
TestWatcher::~TestWatcher() {
    for (GDBusMethodInvocation* invocation : held_) g_dbus_method_invocation_return_value(invocation, nullptr);
    for (guint watch : nameWatches_) g_bus_unwatch_name(watch);
    if (object_) g_dbus_connection_unregister_object(connection_.get(), object_);
    // Replies already given go out, as from a panel that quits.
    if (connection_) g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

// Handles RegisterStatusNotifierItem, the one method in the XML. It records the item, watches its
// bus name and then answers or holds the call; a held registration is therefore already visible in
// the lists.
void TestWatcher::methodCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* watcher = static_cast<TestWatcher*>(self);
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // A path names an object of the caller, as tray watchers take it.
    const std::string busName = service[0] == '/' ? sender : service;
    // A caller :1.7 passing "/Tray/Item" is recorded as ":1.7/Tray/Item"; a bus name is recorded
    // unchanged. itemAddress() splits this form again.
    const std::string item = service[0] == '/' ? busName + service : std::string(service);
    watcher->registered.push_back(item);
    watcher->events.push_back("registered " + item);
    struct Gone {
        TestWatcher* watcher;
        std::string item;
    };
    // Adds a "gone" event when the name loses its owner, and also if it has no owner when the
    // watch begins. The heap-allocated record is freed by the watch's destroy function.
    watcher->nameWatches_.push_back(g_bus_watch_name_on_connection(
        connection, busName.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        [](GDBusConnection*, const gchar*, gpointer data) {
            auto* gone = static_cast<Gone*>(data);
            gone->watcher->events.push_back("gone " + gone->item);
        },
        new Gone{watcher, item}, [](gpointer data) { delete static_cast<Gone*>(data); }));
    if (watcher->holdsAnswers) {
        watcher->held_.push_back(invocation);
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// The object path in the item's Menu property, or an empty string if the property cannot be read
// or has another type. The type check matters because the string getter accepts only string-like
// variants.
std::string itemMenuPath(GDBusConnection* host, const ItemAddress& item) {
    Glib::VariantBase menu = property(host, item.busName, item.path, "org.kde.StatusNotifierItem", "Menu");
    if (!menu || !g_variant_is_of_type(const_cast<GVariant*>(menu.gobj()), G_VARIANT_TYPE_OBJECT_PATH)) return {};
    return g_variant_get_string(const_cast<GVariant*>(menu.gobj()), nullptr);
}

// Splits at the first slash, which a bus name cannot contain: ":1.7/Tray/Item" gives ":1.7" and
// "/Tray/Item". Without a slash the whole text is the bus name and the item's path is the default
// one.
ItemAddress itemAddress(const std::string& registered) {
    const std::size_t slash = registered.find('/');
    if (slash == std::string::npos) return {registered, "/StatusNotifierItem"};
    return {registered.substr(0, slash), registered.substr(slash)};
}

// Broadcasts the signal only; hostRegistered, which answers property reads, is left as the test
// set it.
void TestWatcher::announceHost() {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierHostRegistered", nullptr, nullptr);
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

GVariant* TestWatcher::getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError**, gpointer self) {
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) {
        return g_variant_new_boolean(static_cast<TestWatcher*>(self)->hostRegistered);
    }
    // GDBus asks only for properties declared in the XML, so what remains here is ProtocolVersion.
    return g_variant_new_int32(0);
}

// Starts GTK once per process and remembers the outcome, failure included, so later calls cost
// nothing and tests can skip without a display. The order matters: rendering is prepared before
// GTK opens the display, and the style is loaded only after that succeeded.
bool gtkReady() {
    static const bool ready = [] {
        // Drawn as the app draws: GTK's cairo renderer, no GL driver loaded.
        const bool withoutGL = Rendering::prepare();
        if (!gtk_init_check()) return false;
        if (withoutGL) Rendering::finish();
        // GTK was started through its C function, so gtkmm's own type and wrapper tables still
        // have to be set up.
        Gtk::init_gtkmm_internals();
        // Views are made here without the program's start-up: its look too.
        AppStyle::load();
        return true;
    }();
    return ready;
}

// Finds the widget's first drop target, or null. The pointer is borrowed: the list's reference is
// dropped again, and the controller lives only as long as the widget keeps it.
GtkDropTarget* dropTargetOf(GtkWidget* widget) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkDropTarget* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        GObject* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_DROP_TARGET(controller)) found = GTK_DROP_TARGET(controller);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

} // namespace vellquin::testing

namespace vellquin::testing {

namespace {
// The order of the interfaces counts, since they are registered by index: 0 global shortcuts, 1
// OpenURI, 2 session, 3 settings.
constexpr const char* portalXML = R"xml(<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.OpenURI">
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/><arg type="s" name="key"/><arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";

// The form a unique bus name takes inside portal paths: the leading colon is dropped and dots
// become underscores, so ":1.42" gives "1_42".
std::string senderPart(const gchar* sender) {
    std::string part = sender + 1;
    for (char& c : part) {
        if (c == '.') c = '_';
    }
    return part;
}

// Looks up a string in an options dictionary; a missing key or a value of another type gives the
// fallback. The text is copied, so it may outlive the dictionary.
std::string option(GVariant* options, const char* key, const std::string& fallback) {
    const gchar* value = nullptr;
    return g_variant_lookup(options, key, "&s", &value) ? value : fallback;
}
} // namespace

// Registers the portal's interfaces on one object and then requests the portal's name without
// queueing for it. Without a bus nothing is registered and the name is not owned.
TestPortal::TestPortal(bool globalShortcuts) : connection_(newBusConnection()) {
    if (!connection_) return;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(portalXML, nullptr);
    static const GDBusInterfaceVTable vtable = {methodCall, getProperty, nullptr, {}};
    // Other portal interfaces are always there: a portal without global
    // shortcuts still answers on its object.
    for (int index : {0, 1, 3}) {
        if (index == 0 && !globalShortcuts) continue;
        objects_.push_back(g_dbus_connection_register_object(connection_.get(), portalPath, node->interfaces[index],
                                                             &vtable, this, nullptr, nullptr));
    }
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owned_ = result == 1;
        g_variant_unref(reply);
    }
}

// Results still held are released without a Response being sent, so those requests stay
// unanswered.
TestPortal::~TestPortal() {
    for (Held& held : held_) g_variant_unref(held.results);
    for (auto& [path, object] : sessionObjects_) g_dbus_connection_unregister_object(connection_.get(), object);
    for (guint object : objects_) g_dbus_connection_unregister_object(connection_.get(), object);
    if (connection_) g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

// Sends a request's Response signal to the one client that made it, from the request's path.
// Floating results are consumed, while results the caller already holds a reference to remain the
// caller's to release.
void TestPortal::respond(const std::string& sender, const std::string& path, guint32 code, GVariant* results) {
    g_dbus_connection_emit_signal(connection_.get(), sender.c_str(), path.c_str(), "org.freedesktop.portal.Request",
                                  "Response", g_variant_new("(u@a{sv})", code, results), nullptr);
}

bool TestPortal::answer() {
    if (held_.empty()) return false;
    Held oldest = held_.front();
    held_.erase(held_.begin());
    respond(oldest.sender, oldest.path, 0, oldest.results);
    g_variant_unref(oldest.results);
    return true;
}

// Serves the methods of all the portal's interfaces, told apart by method name alone. Session and
// shortcut calls follow the portal pattern: the method reply carries only a request path, and the
// outcome follows as a Response signal on that path.
void TestPortal::methodCall(GDBusConnection* connection, const gchar* sender, const gchar* path, const gchar*,
                            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                            gpointer self) {
    auto& portal = *static_cast<TestPortal*>(self);
    const std::string base = std::string(portalPath);
    if (g_strcmp0(method, "Read") == 0) {
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        g_variant_get(parameters, "(&s&s)", &space, &key);
        portal.events.push_back(std::string("Read ") + space + " " + key);
        if (g_strcmp0(space, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0 &&
            portal.colorScheme) {
            // Boxed twice, as the portal's first versions answer.
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(*portal.colorScheme))));
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                       "Requested setting not found");
        }
        return;
    }
    if (g_strcmp0(method, "Close") == 0) {
        portal.events.push_back(std::string("Close ") + path);
        // The call arrives on the session's own object, so its path identifies the session. Only
        // the list entry goes; the object stays registered until the portal is destroyed.
        std::erase(portal.sessions, path);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    if (g_strcmp0(method, "CreateSession") == 0) {
        g_autoptr(GVariant) options = nullptr;
        g_variant_get(parameters, "(@a{sv})", &options);
        // Built from the sender and its token, so a client can work out the path and subscribe
        // before calling: ":1.42" with token "a" gives
        // "/org/freedesktop/portal/desktop/request/1_42/a".
        const std::string request = base + "/request/" + senderPart(sender) + "/" + option(options, "handle_token", "t");
        if (portal.refusesSessions) {
            portal.events.push_back("CreateSession refused");
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
            // A refusal still returns a request path first; the failure shows only in code 2, with
            // empty results and no session recorded.
            portal.respond(sender, request, 2, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
            return;
        }
        const std::string session =
            base + "/session/" + senderPart(sender) + "/" + option(options, "session_handle_token", "s");
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(portalXML, nullptr);
        static const GDBusInterfaceVTable vtable = {methodCall, getProperty, nullptr, {}};
        // Registered before the client learns the handle, so a Close sent right after the Response
        // finds its object.
        portal.sessionObjects_.emplace_back(
            session, g_dbus_connection_register_object(connection, session.c_str(), node->interfaces[2], &vtable,
                                                       self, nullptr, nullptr));
        g_dbus_node_info_unref(node);
        portal.sessions.push_back(session);
        portal.events.push_back("CreateSession");
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
        portal.respond(sender, request, 0, g_variant_builder_end(&results));
        return;
    }
    if (g_strcmp0(method, "BindShortcuts") == 0) {
        const gchar* session = nullptr;
        g_autoptr(GVariant) shortcuts = nullptr;
        const gchar* parent = nullptr;
        g_autoptr(GVariant) options = nullptr;
        g_variant_get(parameters, "(&o@a(sa{sv})&s@a{sv})", &session, &shortcuts, &parent, &options);
        const std::string request = base + "/request/" + senderPart(sender) + "/" + option(options, "handle_token", "t");
        std::string event = std::string("BindShortcuts ") + session;
        GVariantBuilder bound;
        g_variant_builder_init(&bound, G_VARIANT_TYPE("a(sa{sv})"));
        GVariantIter iter;
        g_variant_iter_init(&iter, shortcuts);
        const gchar* id = nullptr;
        GVariant* details = nullptr;
        // The id is borrowed from the list, but the details come as a new reference each round and
        // have to be released at the end of it.
        while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &details)) {
            const std::string description = option(details, "description", "");
            const std::string trigger = option(details, "preferred_trigger", "");
            // One event describes the whole call: an id "toggle" with trigger "CTRL+t" and
            // description "Toggle" adds " toggle=CTRL+t (Toggle)". It is recorded whether or not
            // the binding is then declined.
            event += std::string(" ") + id + "=" + trigger + " (" + description + ")";
            GVariantBuilder reported;
            g_variant_builder_init(&reported, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&reported, "{sv}", "description", g_variant_new_string(description.c_str()));
            // The preferred trigger is reported back as the one in effect, as if the user had
            // accepted each suggestion.
            g_variant_builder_add(&reported, "{sv}", "trigger_description", g_variant_new_string(trigger.c_str()));
            g_variant_builder_add(&bound, "(s@a{sv})", id, g_variant_builder_end(&reported));
            g_variant_unref(details);
        }
        portal.events.push_back(event);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        if (!portal.declines) g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&bound));
        else g_variant_builder_clear(&bound);
        // Sinking the floating reference gives one clear owner for both ways out: a held answer
        // keeps it until answer() or the destructor releases it, a sent one is released right
        // after respond().
        GVariant* answer = g_variant_ref_sink(g_variant_builder_end(&results));
        if (portal.holdsAnswers) {
            portal.held_.push_back({sender, request, answer});
            return;
        }
        portal.respond(sender, request, portal.declines ? 1 : 0, answer);
        g_variant_unref(answer);
        return;
    }
    // Methods declared in the XML but not handled above, such as ListShortcuts, get an error
    // naming them, so the caller is not left waiting.
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported", method);
}

// The name is ignored because each property in the XML is an unsigned version number.
GVariant* TestPortal::getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                                  gpointer) {
    return g_variant_new_uint32(1);
}

// Broadcasts an activation as if the shortcut had been pressed. Neither session nor id is checked
// against what was created or bound, so a test can also send ones the client does not know.
void TestPortal::activate(const std::string& session, const std::string& id) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, portalPath, "org.freedesktop.portal.GlobalShortcuts",
                                  "Activated",
                                  g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), guint64(1000),
                                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                  nullptr);
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

void TestPortal::changeColorScheme(guint32 value) {
    // Stored before the signal goes out, so a client that reacts with Read gets the new value. The
    // signal boxes the value once, whereas Read boxes it twice.
    colorScheme = value;
    g_dbus_connection_emit_signal(connection_.get(), nullptr, portalPath, "org.freedesktop.portal.Settings",
                                  "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                g_variant_new_uint32(value)),
                                  nullptr);
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

// Announces a new trigger for one shortcut, in a list holding just that entry. The portal keeps no
// record of it.
void TestPortal::changeTrigger(const std::string& session, const std::string& id, const std::string& trigger) {
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&details, "{sv}", "trigger_description", g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(s@a{sv})", id.c_str(), g_variant_builder_end(&details));
    g_dbus_connection_emit_signal(connection_.get(), nullptr, portalPath, "org.freedesktop.portal.GlobalShortcuts",
                                  "ShortcutsChanged",
                                  g_variant_new("(o@a(sa{sv}))", session.c_str(), g_variant_builder_end(&shortcuts)),
                                  nullptr);
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

} // namespace vellquin::testing
