#pragma once
// Tells once when the accessibility registry has taken the app in.
//
// GTK 4.8 joins the accessibility bus while the app makes its first
// windows: what it tells a screen reader before the registry has listed the
// app (a window that appears, its focus) comes from a sender the reader
// does not know yet and is dropped, so a window shown at start is never
// heard. This watches the registry's list of programs on the accessibility
// bus for the app's own connection and calls `registered` once it is there
// (at once if it already is). Nothing is watched when GTK tells no screen
// reader (GTK_A11Y=none) or there is no accessibility bus. Main thread only.

#include "Platform/GObjectPtr.hpp"

#include <gio/gio.h>

#include <functional>
#include <string>

namespace vellquin {

class ScreenReaderRegistration {
public:
    explicit ScreenReaderRegistration(std::function<void()> registered);
    ~ScreenReaderRegistration();
    ScreenReaderRegistration(const ScreenReaderRegistration&) = delete;
    ScreenReaderRegistration& operator=(const ScreenReaderRegistration&) = delete;

private:
    static void gotSession(GObject*, GAsyncResult* result, gpointer self);
    static void gotAddress(GObject* bus, GAsyncResult* result, gpointer self);
    static void connected(GObject*, GAsyncResult* result, gpointer self);
    static void childrenChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GVariant* parameters, gpointer self);
    static void gotChildren(GObject* bus, GAsyncResult* result, gpointer self);
    static void gotProcess(GObject* bus, GAsyncResult* result, gpointer self);
    void connect(const std::string& address);
    // Asks whose process the connection of that name is.
    void check(const char* busName);
    void finish();

    std::function<void()> registered_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    bool done_ = false;
};

} // namespace vellquin
