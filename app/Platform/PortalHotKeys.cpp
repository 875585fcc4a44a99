/*
 * Binds global hot keys through the desktop portal's GlobalShortcuts interface, over asynchronous
 * D-Bus calls. start() gets the session bus and reads the interface's version; after that next()
 * steers: when the wanted keys differ from those last sent and nothing is under way, it creates a
 * session and then binds the keys in it. Both steps get a method reply, seen by called(), and a
 * Response signal, which responded() passes to the stored handler. Success and failure both end in
 * next(), which takes up keys given meanwhile. portalSignal then reports the key presses of the
 * current session.
 */
#include "Platform/PortalHotKeys.hpp"

#include "Keys/KeyCodes.hpp"
#include "Platform/DesktopPortal.hpp"
#include "Platform/Log.hpp"

#include <gdk/gdk.h>

#include <algorithm>
#include <memory>

namespace vellquin {

namespace {
constexpr const char* portalName = DesktopPortal::busName;
constexpr const char* portalPath = DesktopPortal::objectPath;
constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";

// Returns a floating variant, which the g_variant_new call it is passed to takes over.
GVariant* tokenOptions(const char* key, const std::string& token, const char* key2 = nullptr,
                       const std::string& token2 = {}) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", key, g_variant_new_string(token.c_str()));
    if (key2 != nullptr) g_variant_builder_add(&options, "{sv}", key2, g_variant_new_string(token2.c_str()));
    return g_variant_builder_end(&options);
}

std::string joined(const std::vector<PortalHotKeys::Key>& keys) {
    std::string text;
    for (const PortalHotKeys::Key& key : keys) text += (text.empty() ? "" : ", ") + key.id + " " + key.trigger;
    return text;
}
} // namespace

// A method call on its way; `self` is touched only when it was not
// cancelled, which the destructor does.
struct PortalHotKeys::Call {
    PortalHotKeys* self;
    enum class Kind { version, request } kind;
    // Read only when the reply comes, so it has to point to text that lives on, such as a literal.
    const char* what;
    std::string path = {}; // where its Response is awaited
};

PortalHotKeys::PortalHotKeys() : cancellable_(g_cancellable_new()) {}

PortalHotKeys::~PortalHotKeys() {
    g_cancellable_cancel(cancellable_.get());
    // Both subscriptions carry `this` as their data, and a shared bus connection may outlive this
    // object, so they are ended here. The session is closed last, while connection_ is still held.
    dropResponseWait();
    if (portalSignals_ != 0) g_dbus_connection_signal_unsubscribe(connection_.get(), portalSignals_);
    closeSession();
}

// Writes modifiers in a fixed order before GDK's key name: the keysym of "a" with shift and
// control gives "CTRL+SHIFT+a". A keysym without a name gives nothing.
std::optional<std::string> PortalHotKeys::trigger(std::uint32_t keysym, unsigned x11Modifiers) {
    const char* name = gdk_keyval_name(keysym);
    if (name == nullptr) return std::nullopt;
    std::string text;
    for (auto [bit, word] : {std::pair{X11Modifiers::control, "CTRL"}, std::pair{X11Modifiers::alt, "ALT"},
                             std::pair{X11Modifiers::shift, "SHIFT"}, std::pair{X11Modifiers::super, "LOGO"}}) {
        if (x11Modifiers & bit) text += std::string(word) + "+";
    }
    return text + name;
}

void PortalHotKeys::start() {
    if (started_) return;
    started_ = true;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), gotBus, this);
}

// A cancelled wait (the keys gone) ends in an error before `self` is touched.
void PortalHotKeys::gotBus(GObject*, GAsyncResult* result, gpointer data) {
    GError* raw = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &raw));
    GErrorPtr error(raw);
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    PortalHotKeys& self = *static_cast<PortalHotKeys*>(data);
    if (!bus) {
        // No bus takes the same way as no version: availability becomes false and the error's text
        // goes to the log.
        self.versionRead(nullptr, error.get());
        return;
    }
    self.connection_ = std::move(bus);
    // The portal starts on demand, so the call may start it.
    g_dbus_connection_call(self.connection_.get(), portalName, portalPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", shortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, self.cancellable_.get(), called,
                           new Call{&self, Call::Kind::version, "version"});
}

void PortalHotKeys::called(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes the Call over before any return, so it is freed for a cancelled call too.
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* raw = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
    GErrorPtr error(raw);
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    // Removes the D-Bus error name that GDBus puts before the message, which leaves the plain text
    // for the log.
    if (error) g_dbus_error_strip_remote_error(error.get());
    PortalHotKeys& self = *call->self;
    if (call->kind == Call::Kind::version) {
        self.versionRead(reply, error.get());
        return;
    }
    if (error) {
        self.requestFailed(call->what, error.get());
        return;
    }
    // Portals older than the handle token's rule answer on another path.
    const gchar* handle = nullptr;
    // The reply only names the request object; the outcome comes in its Response. `handle` points
    // into `reply`, which lives until the function ends.
    g_variant_get(reply, "(&o)", &handle);
    // Moves the wait only if it still belongs to this call: response_ is 0 once the Response has
    // come, and requestPath_ differs once a later step waits.
    if (self.response_ != 0 && self.requestPath_ == call->path && call->path != handle) {
        // Saved first, because dropResponseWait() clears handler_.
        auto handler = self.handler_;
        self.dropResponseWait();
        self.requestPath_ = handle;
        self.handler_ = handler;
        self.response_ = g_dbus_connection_signal_subscribe(self.connection_.get(), portalName, requestInterface,
                                                            "Response", handle, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            responded, &self, nullptr);
    }
}

void PortalHotKeys::versionRead(GVariant* reply, const GError* error) {
    known_ = true;
    guint32 version = 0;
    if (reply != nullptr) {
        g_autoptr(GVariant) boxed = nullptr;
        g_variant_get(reply, "(v)", &boxed);
        // A version of another type leaves 0, which counts as no global shortcuts.
        if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_UINT32)) version = g_variant_get_uint32(boxed);
    }
    if (version == 0) {
        Log::app().notice(std::string("hot keys: the desktop's portal offers no global shortcuts (") +
                          (error != nullptr ? error->message : "no version") + "); they are off");
        available_.set(false);
        return;
    }
    Log::app().info("hot keys: bound through the desktop's portal (global shortcuts version " +
                    std::to_string(version) + ")");
    // No signal name is given, so every signal of the interface at this path arrives and
    // portalSignal sorts them. Subscribed before next() starts a session, so that no early signal
    // is missed.
    portalSignals_ = g_dbus_connection_signal_subscribe(connection_.get(), portalName, shortcutsInterface, nullptr,
                                                        portalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, portalSignal,
                                                        this, nullptr);
    // Set before next(), which returns at once while this is false. Keys given to bind() before
    // the portal answered are sent from here.
    available_.set(true);
    next();
}

void PortalHotKeys::bind(std::vector<Key> keys) {
    // Replaces the whole list. An empty list closes the session and binds nothing.
    wanted_ = std::move(keys);
    next();
}

void PortalHotKeys::next() {
    // While a step is under way only wanted_ changes: if A is being bound and B and then C are
    // asked for, the next() at the end of A sees only C.
    if (!*available_ || busy_ || wanted_ == sent_) return;
    // A session binds once: new keys take a new session.
    closeSession();
    triggers_.clear();
    // Recorded before the outcome is known, so keys that fail equal wanted_ and are not tried
    // again until bind() brings others.
    sent_ = wanted_;
    if (sent_.empty()) return;
    // Stays true over both steps, CreateSession and BindShortcuts, until shortcutsBound or a
    // failure clears it.
    busy_ = true;
    const std::string token = newToken();
    // Has to come before the call, both to catch a quick Response and because it sets the
    // requestPath_ that the Call copies below.
    awaitResponse(token, &PortalHotKeys::sessionCreated);
    g_dbus_connection_call(connection_.get(), portalName, portalPath, shortcutsInterface, "CreateSession",
                           g_variant_new("(@a{sv})", tokenOptions("handle_token", token, "session_handle_token",
                                                                  newToken())),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), called,
                           new Call{this, Call::Kind::request, "CreateSession", requestPath_});
}

void PortalHotKeys::sessionCreated(guint32 code, GVariant* results) {
    // Documented as a string, though it names an object.
    const gchar* handle = nullptr;
    // g_variant_lookup reports a value of another type as not found, so a handle sent as an object
    // path is picked up by the second lookup.
    if (code == 0 && !g_variant_lookup(results, "session_handle", "&s", &handle)) {
        g_variant_lookup(results, "session_handle", "&o", &handle);
    }
    // The handle is used as an object path in BindShortcuts and in closeSession(), and GLib
    // accepts only a well-formed one there.
    if (code != 0 || handle == nullptr || !g_variant_is_object_path(handle)) {
        Log::app().error("hot keys: the desktop's portal made no session (response " + std::to_string(code) + ")");
        // next() starts again only if the keys have changed meanwhile; otherwise sent_ still
        // equals wanted_ and it stops.
        busy_ = false;
        next();
        return;
    }
    session_ = handle;
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Key& key : sent_) {
        GVariantBuilder details;
        g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(key.description.c_str()));
        g_variant_builder_add(&details, "{sv}", "preferred_trigger", g_variant_new_string(key.trigger.c_str()));
        g_variant_builder_add(&shortcuts, "(s@a{sv})", key.id.c_str(), g_variant_builder_end(&details));
    }
    const std::string token = newToken();
    // Replaces the finished wait for the session, and sets requestPath_ anew for the Call below.
    awaitResponse(token, &PortalHotKeys::shortcutsBound);
    // No parent window: the keys are bound from the panel, not a window.
    g_dbus_connection_call(connection_.get(), portalName, portalPath, shortcutsInterface, "BindShortcuts",
                           g_variant_new("(o@a(sa{sv})s@a{sv})", session_.c_str(), g_variant_builder_end(&shortcuts),
                                         "", tokenOptions("handle_token", token)),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), called,
                           new Call{this, Call::Kind::request, "BindShortcuts", requestPath_});
}

void PortalHotKeys::shortcutsBound(guint32 code, GVariant* results) {
    busy_ = false;
    if (code != 0) {
        // The person declined in the desktop's dialog (1), or it failed: the
        // same keys are not asked again until they change.
        Log::app().notice("hot keys: the desktop bound none of " + joined(sent_) + " (response " +
                          std::to_string(code) + ")");
    } else {
        g_autoptr(GVariant) shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
        // triggers_ was emptied in next(), so if the answer has no list, each key sent is logged
        // as not bound.
        if (shortcuts != nullptr) readShortcuts(shortcuts);
        for (const Key& key : sent_) {
            if (!triggers_.contains(key.id)) Log::app().notice("hot keys: the desktop did not bind " + key.id);
        }
    }
    // If bind() brought other keys meanwhile, this closes the session just bound and starts over
    // with them.
    next();
}

// Replaces all the triggers with what the desktop reports. A shortcut without a description is
// stored with empty text and still counts as bound.
void PortalHotKeys::readShortcuts(GVariant* shortcuts) {
    triggers_.clear();
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const gchar* id = nullptr;
    GVariant* next = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &next)) {
        // The iterator hands out a new reference each round, released here at the end of the
        // round.
        g_autoptr(GVariant) details = next;
        const gchar* trigger = "";
        g_variant_lookup(details, "trigger_description", "&s", &trigger);
        triggers_[id] = trigger;
    }
}

void PortalHotKeys::requestFailed(const char* what, const GError* error) {
    // A refused call gets no Response, so its wait is dropped. If BindShortcuts was refused, the
    // session stays open until next() takes up other keys or this object is destroyed.
    dropResponseWait();
    busy_ = false;
    Log::app().error(std::string("hot keys: the desktop's portal refused ") + what + ": " + error->message);
    next();
}

void PortalHotKeys::closeSession() {
    if (session_.empty() || !connection_) return;
    // Nothing waits for the answer, but the call holds the connection until
    // it comes: a shared bus connection no one else holds would otherwise
    // go with us, before the call went out.
    g_dbus_connection_call(connection_.get(), portalName, session_.c_str(), sessionInterface, "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                           [](GObject* source, GAsyncResult* result, gpointer) {
                               // Uses nothing of this object, and the call takes no cancellable,
                               // because the destructor cancels the common one and the answer may
                               // come after the object is gone. The result is ignored.
                               if (GVariant* reply =
                                       g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr))
                                   g_variant_unref(reply);
                           },
                           nullptr);
    // Makes a second close do nothing, and keeps portalSignal from matching late signals of the
    // old session.
    session_.clear();
}

// Every call gives a new number, so the request paths made from these tokens differ: after
// "vellquin1" comes "vellquin2".
std::string PortalHotKeys::newToken() { return "vellquin" + std::to_string(++tokens_); }

void PortalHotKeys::awaitResponse(const std::string& token, void (PortalHotKeys::*handler)(guint32, GVariant*)) {
    // One wait exists at a time, with one handler.
    dropResponseWait();
    // The request's path is known before the call, so its Response cannot
    // come before the wait: /org/freedesktop/portal/desktop/request/SENDER/TOKEN,
    // SENDER the unique name without ':' and with '_' for '.'.
    std::string sender = g_dbus_connection_get_unique_name(connection_.get());
    // The unique name ":1.42" becomes "1.42" and then "1_42", so token "vellquin1" is awaited at
    // the portal's path followed by "/request/1_42/vellquin1".
    sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    requestPath_ = std::string(portalPath) + "/request/" + sender + "/" + token;
    handler_ = handler;
    response_ = g_dbus_connection_signal_subscribe(connection_.get(), portalName, requestInterface, "Response",
                                                   requestPath_.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, responded,
                                                   this, nullptr);
}

void PortalHotKeys::dropResponseWait() {
    if (response_ != 0) g_dbus_connection_signal_unsubscribe(connection_.get(), response_);
    // Zero means that nothing is awaited, and called() tests this before it looks at requestPath_,
    // which keeps its old value.
    response_ = 0;
    handler_ = nullptr;
}

void PortalHotKeys::responded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer data) {
    auto& self = *static_cast<PortalHotKeys*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")) || self.handler_ == nullptr) return;
    auto handler = self.handler_;
    // Dropped before the handler runs, because sessionCreated starts the wait for BindShortcuts;
    // dropping afterwards would remove that new wait. The handler was copied first for the same
    // reason.
    self.dropResponseWait();
    guint32 code = 2;
    g_autoptr(GVariant) results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    (self.*handler)(code, results);
}

void PortalHotKeys::portalSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                 GVariant* parameters, gpointer data) {
    auto& self = *static_cast<PortalHotKeys*>(data);
    // The type is checked before g_variant_get, whose format has to match the variant.
    if (g_strcmp0(signal, "Activated") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        // The two nulls skip the timestamp and the options; the strings point into `parameters`.
        g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        // A session closed a moment ago may still speak.
        if (self.session_ == session && self.onActivated) self.onActivated(id);
    } else if (g_strcmp0(signal, "ShortcutsChanged") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
        const gchar* session = nullptr;
        g_autoptr(GVariant) shortcuts = nullptr;
        g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
        // The signal carries the whole list, so the current session's triggers are replaced, not
        // merged.
        if (self.session_ == session) self.readShortcuts(shortcuts);
    }
}

} // namespace vellquin
