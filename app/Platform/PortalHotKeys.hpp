#pragma once
// Desktop-wide hot keys through the desktop portal's GlobalShortcuts
// interface (org.freedesktop.portal.GlobalShortcuts on the session bus),
// for Wayland sessions, where no key can be grabbed: KDE Plasma's portal
// offers it, GNOME 43's does not.
//
// start() reads the interface's `version` on org.freedesktop.portal.Desktop.
// Until the portal answers, and where it lacks the interface, nothing is
// bound and available() stays false. The portal binds keys per session and
// once only (the desktop asks the person to confirm them in its own
// dialog), so a set of keys that changes closes the session and binds the
// new set in a fresh one; the same set again sends nothing, so the person
// is not asked twice. One request at a time: a set asked for while one is
// on its way is bound after it.
//
// The app only proposes triggers; the person may pick other keys in the
// desktop's dialog, and what the desktop reports is in triggers(). Each
// Activated signal of the current session reaches onActivated with the id
// the key was bound under. Main thread only.

#include "Platform/GObjectPtr.hpp"
#include "Support/Observable.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class PortalHotKeys {
public:
    struct Key {
        std::string id;
        std::string description;
        // In the portal's trigger syntax, as trigger() writes it.
        std::string trigger;
        friend bool operator==(const Key&, const Key&) = default;
    };

    PortalHotKeys();
    // Closes the session: the desktop lets go of the keys.
    ~PortalHotKeys();
    PortalHotKeys(const PortalHotKeys&) = delete;
    PortalHotKeys& operator=(const PortalHotKeys&) = delete;

    // Asks the portal for the interface, once: the bus and then the portal
    // answer through the main loop, which never waits for them.
    void start();
    // The portal answered, either way (or there is no session bus).
    bool isKnown() const { return known_; }
    // The portal offers global shortcuts.
    Observable<bool>& available() { return available_; }

    // The keys to bind from now on, replacing the ones bound before; an
    // empty list lets go of every key.
    void bind(std::vector<Key> keys);
    // What the desktop says triggers each bound id ("Ctrl+Alt+Space"), from
    // the answer to the last binding and any change since.
    const std::map<std::string, std::string>& triggers() const { return triggers_; }
    // Nothing is on its way to the portal, and nothing waits to be sent
    // that could be.
    bool isSettled() const { return !busy_ && (wanted_ == sent_ || !*available_); }

    std::function<void(const std::string& id)> onActivated;

    // A keysym with X modifier bits in the portal's trigger syntax
    // ("CTRL+ALT+space"); none for a keysym with no name.
    static std::optional<std::string> trigger(std::uint32_t keysym, unsigned x11Modifiers);

private:
    struct Call;
    static void gotBus(GObject*, GAsyncResult* result, gpointer self);
    void versionRead(GVariant* reply, const GError* error);
    // Starts binding `wanted_` unless a request is on its way.
    void next();
    void closeSession();
    // Waits for the Response of the request a call is about to make, on the
    // path the portal gives it from the token.
    void awaitResponse(const std::string& token, void (PortalHotKeys::*handler)(guint32, GVariant*));
    void dropResponseWait();
    void sessionCreated(guint32 code, GVariant* results);
    void shortcutsBound(guint32 code, GVariant* results);
    void requestFailed(const char* what, const GError* error);
    void readShortcuts(GVariant* shortcuts);
    std::string newToken();
    static void called(GObject* source, GAsyncResult* result, gpointer call);
    static void responded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);
    static void portalSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* parameters, gpointer self);

    GObjectPtr<GDBusConnection> connection_;
    GObjectPtr<GCancellable> cancellable_;
    bool started_ = false;
    bool known_ = false;
    Observable<bool> available_{false};
    std::vector<Key> wanted_;
    std::vector<Key> sent_; // the set of the current session, or on its way
    bool busy_ = false;
    std::string session_;
    guint portalSignals_ = 0;
    guint response_ = 0;
    std::string requestPath_;
    void (PortalHotKeys::*handler_)(guint32, GVariant*) = nullptr;
    unsigned tokens_ = 0;
    std::map<std::string, std::string> triggers_;
};

} // namespace vellquin
