#pragma once
// A private session-bus connection that a set of tray items share. Each
// item of the set is exported at paths of its own on it and registered with
// the watcher by path, so hosts know it as this connection's unique name
// and that path. Hosts drop an item when that name goes, and only then: the
// items of one bus leave the tray together, when the last of them lets the
// bus go and the connection closes. A tray of many items so holds one
// connection, not one each.
//
// The connection is made asynchronously: nothing waits on the bus on the
// main thread, nor on the bus's address (which may start dbus-launch). Work handed to whenReady() runs once it is open, in the
// order it was handed; a bus that cannot open logs why and runs none.
// Main thread only.

#include "Platform/GObjectPtr.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellquin {

class StatusItemBus {
public:
    // Starts opening the connection.
    static std::shared_ptr<StatusItemBus> open();
    ~StatusItemBus();
    StatusItemBus(const StatusItemBus&) = delete;
    StatusItemBus& operator=(const StatusItemBus&) = delete;

    // Runs `work` with the open connection: now when it is open, else once
    // it opens; never when it fails. The work must not outlive what it uses
    // (callers check their own lifetime).
    void whenReady(std::function<void(GDBusConnection*)> work);
    bool isOpen() const { return connection_ != nullptr; }
    bool failed() const { return failed_; }
    // The connection's unique name once open, else empty.
    std::string uniqueName() const;
    // The connection once open, else nullptr.
    GDBusConnection* connection() const { return connection_.get(); }

private:
    StatusItemBus();
    static void addressFound(GObject*, GAsyncResult* result, gpointer data);
    static void opened(GObject*, GAsyncResult* result, gpointer data);

    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> connection_;
    std::vector<std::function<void(GDBusConnection*)>> waiting_;
    bool failed_ = false;
};

} // namespace vellquin
