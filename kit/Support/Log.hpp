#pragma once
// The kit's log channel. Lines go to the systemd journal through GLib's
// structured logging, with SUBSYSTEM and CATEGORY fields beside the message
// (journalctl SUBSYSTEM=com.tessaloven.Vellquin CATEGORY=store). Paths, names
// and error texts go into messages as they are: nothing is redacted, and
// secrets are never logged in the first place.
//
// Tests and vellquin-mcp can replace the destination with setSink().

#include <functional>
#include <string>
#include <string_view>

namespace vellquin {

class Logger {
public:
    enum class Level { debug, info, notice, error, fault };

    Logger(std::string subsystem, std::string category) : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void log(Level level, std::string_view message) const;
    void debug(std::string_view message) const { log(Level::debug, message); }
    void info(std::string_view message) const { log(Level::info, message); }
    void notice(std::string_view message) const { log(Level::notice, message); }
    void error(std::string_view message) const { log(Level::error, message); }
    void fault(std::string_view message) const { log(Level::fault, message); }

private:
    std::string subsystem_;
    std::string category_;
};

namespace Log {

struct Line {
    Logger::Level level;
    std::string subsystem;
    std::string category;
    std::string message;
};
using Sink = std::function<void(const Line&)>;

// The running program's application id, or "com.tessaloven.Vellquin" when it
// has none; worked out once.
const std::string& subsystem();
// The channel of the bar index, the JSON file store and the library store.
const Logger& store();

// Sends every line to the sink instead of the journal (nullptr restores the
// journal). Thread-safe; the sink is called on the logging thread.
void setSink(Sink sink);

} // namespace Log
} // namespace vellquin
