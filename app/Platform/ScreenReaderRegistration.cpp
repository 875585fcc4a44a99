/*
 * Finds out over D-Bus when the accessibility registry lists this process, then calls back once.
 * The steps form a chain of asynchronous calls: the session bus gives the accessibility bus's
 * address, a connection of its own is opened there, and each program the registry lists or adds is
 * matched by process id. The pending calls share one cancellable and carry a bare `this`, so the
 * destructor has to cancel them. Where a call fails, that branch of the chain ends silently and
 * the callback may never run.
 */
#include "Platform/ScreenReaderRegistration.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vellquin {

namespace {
constexpr const char* registry = "org.a11y.atspi.Registry";
constexpr const char* desktop = "/org/a11y/atspi/accessible/root";

// The bus name in an accessible's reference, "(so)", or none.
const char* nameIn(GVariant* reference) {
    // The type is checked first because g_variant_get_child needs a format that fits the value.
    // The name returned points into `reference` and is valid only as long as that is held.
    if (!reference || !g_variant_is_of_type(reference, G_VARIANT_TYPE("(so)"))) return nullptr;
    const char* name = nullptr;
    g_variant_get_child(reference, 0, "&s", &name);
    return name;
}
} // namespace

ScreenReaderRegistration::ScreenReaderRegistration(std::function<void()> registered)
    : registered_(std::move(registered)), cancellable_(g_cancellable_new()) {
    const char* mode = std::getenv("GTK_A11Y");
    if (mode && std::strcmp(mode, "none") == 0) return;
    // An address in the environment skips both session bus steps; an empty one counts as unset.
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) {
        connect(address);
        return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &ScreenReaderRegistration::gotSession, this);
}

ScreenReaderRegistration::~ScreenReaderRegistration() {
    // Calls still pending end later, from the main loop, with an error and without touching this
    // object. The subscription takes no cancellable, so it is removed by hand.
    g_cancellable_cancel(cancellable_.get());
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

// Each answer is read only when it came: a cancelled call (the owner gone)
// ends in an error, before `self` is touched.
void ScreenReaderRegistration::gotSession(GObject*, GAsyncResult* result, gpointer data) {
    GObjectPtr<GDBusConnection> session(g_bus_get_finish(result, nullptr));
    if (!session) return;
    auto* self = static_cast<ScreenReaderRegistration*>(data);
    // The pending call holds its own reference to the connection, so `session` may be released
    // when this function returns.
    g_dbus_connection_call(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                           G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, self->cancellable_.get(),
                           &ScreenReaderRegistration::gotAddress, self);
}

void ScreenReaderRegistration::gotAddress(GObject* bus, GAsyncResult* result, gpointer data) {
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!answer) return;
    const char* address = nullptr;
    g_variant_get(answer, "(&s)", &address);
    static_cast<ScreenReaderRegistration*>(data)->connect(address ? address : "");
    g_variant_unref(answer);
}

void ScreenReaderRegistration::connect(const std::string& address) {
    // An empty address means there is no accessibility bus to join, and the chain ends here.
    if (address.empty()) return;
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_.get(), &ScreenReaderRegistration::connected, this);
}

void ScreenReaderRegistration::connected(GObject*, GAsyncResult* result, gpointer data) {
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, nullptr);
    if (!bus) return;
    auto* self = static_cast<ScreenReaderRegistration*>(data);
    self->bus_.reset(bus);
    // Listed from now on, or already: the registry tells each program it
    // takes in, and lists those it holds.
    self->subscription_ = g_dbus_connection_signal_subscribe(
        bus, registry, "org.a11y.atspi.Event.Object", "ChildrenChanged", desktop, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &ScreenReaderRegistration::childrenChanged, self, nullptr);
    // Asked only after subscribing: a program taken in between the two steps would otherwise be in
    // neither the list nor a signal. One that shows up in both is merely checked twice.
    g_dbus_connection_call(bus, registry, desktop, "org.a11y.atspi.Accessible", "GetChildren", nullptr,
                           G_VARIANT_TYPE("(a(so))"), G_DBUS_CALL_FLAGS_NONE, -1, self->cancellable_.get(),
                           &ScreenReaderRegistration::gotChildren, self);
}

void ScreenReaderRegistration::childrenChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar*, GVariant* parameters, gpointer data) {
    auto* self = static_cast<ScreenReaderRegistration*>(data);
    // The reference is the fourth value, at index 3, so a shorter signal is dropped before
    // anything is read from it.
    if (self->done_ || g_variant_n_children(parameters) < 4) return;
    const char* kind = nullptr;
    g_variant_get_child(parameters, 0, "&s", &kind);
    // A prefix match, so "add" passes and so would "add/" with a detail after it, while "remove"
    // is ignored.
    if (!kind || !g_str_has_prefix(kind, "add")) return;
    GVariant* boxed = g_variant_get_child_value(parameters, 3);
    GVariant* child = g_variant_is_of_type(boxed, G_VARIANT_TYPE_VARIANT) ? g_variant_get_variant(boxed) : nullptr;
    // The name borrows from `child`, so the check has to come before the unref; g_variant_new
    // copies the string into the request.
    if (const char* name = nameIn(child)) self->check(name);
    if (child) g_variant_unref(child);
    g_variant_unref(boxed);
}

void ScreenReaderRegistration::gotChildren(GObject* bus, GAsyncResult* result, gpointer data) {
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!answer) return;
    auto* self = static_cast<ScreenReaderRegistration*>(data);
    GVariant* children = g_variant_get_child_value(answer, 0);
    const gsize count = g_variant_n_children(children);
    for (gsize i = 0; i < count; ++i) {
        GVariant* child = g_variant_get_child_value(children, i);
        // Each listed program costs one request of its own; the answers come later, through
        // gotProcess.
        if (const char* name = nameIn(child)) self->check(name);
        g_variant_unref(child);
    }
    g_variant_unref(children);
    g_variant_unref(answer);
}

void ScreenReaderRegistration::check(const char* busName) {
    // Once the app has been found, the names still left in a list send no more requests.
    if (done_ || !bus_ || !busName || !*busName) return;
    g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", g_variant_new("(s)", busName), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &ScreenReaderRegistration::gotProcess,
                           this);
}

void ScreenReaderRegistration::gotProcess(GObject* bus, GAsyncResult* result, gpointer data) {
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!answer) return;
    guint32 pid = 0;
    g_variant_get(answer, "(u)", &pid);
    g_variant_unref(answer);
    auto* self = static_cast<ScreenReaderRegistration*>(data);
    // Several checks can be under way at once. Other programs' ids are passed over, and done_
    // keeps a second match from finishing again.
    if (!self->done_ && pid == static_cast<guint32>(getpid())) self->finish();
}

void ScreenReaderRegistration::finish() {
    // Set before the callback, so answers and signals that still arrive are ignored.
    done_ = true;
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    // Zero tells the destructor that there is nothing left to unsubscribe.
    subscription_ = 0;
    // The app's own connection to the bus is GTK's: this one leaves.
    g_dbus_connection_close(bus_.get(), nullptr, nullptr, nullptr);
    // Called last, when the subscription is gone and the connection is already closing.
    if (registered_) registered_();
}

} // namespace vellquin
