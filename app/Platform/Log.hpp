#pragma once
// The app's log channels, beside the kit's "store" channel. Every channel's
// subsystem is the application id (Log::subsystem(), com.tessaloven.Vellquin),
// so `journalctl SUBSYSTEM=com.tessaloven.Vellquin CATEGORY=statusItem`
// finds one channel's lines.

#include "Support/Log.hpp"

namespace vellquin::Log {

// The shell, the hot keys, the opener and most features.
const Logger& app();
// The tray: status items, their menus and the watcher they register with.
const Logger& statusItem();
// The update driver.
const Logger& updates();
// The browser engine and windows.
const Logger& browser();

} // namespace vellquin::Log
