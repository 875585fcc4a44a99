/*
 * Routes each log line either to a replaceable sink or to GLib's structured log. One mutex guards
 * the sink for both writing and replacing it, and the subsystem name and the store logger are
 * built on first use and then kept.
 */
#include "Support/Log.hpp"

#include <gio/gio.h>

#include <mutex>

namespace vellquin {

namespace {
std::mutex sinkMutex;
Log::Sink& sink() {
    static Log::Sink value;
    return value;
}

// GLib's own ERROR level ends the program, so error and fault map to WARNING and CRITICAL instead.
GLogLevelFlags glibLevel(Logger::Level level) {
    switch (level) {
    case Logger::Level::debug: return G_LOG_LEVEL_DEBUG;
    case Logger::Level::info: return G_LOG_LEVEL_INFO;
    case Logger::Level::notice: return G_LOG_LEVEL_MESSAGE;
    case Logger::Level::error: return G_LOG_LEVEL_WARNING;
    case Logger::Level::fault: return G_LOG_LEVEL_CRITICAL;
    }
    return G_LOG_LEVEL_MESSAGE;
}
} // namespace

void Logger::log(Level level, std::string_view message) const {
    {
        // The lock stays held while the sink runs, so a sink must not log or call setSink()
        // itself.
        std::lock_guard lock(sinkMutex);
        if (sink()) {
            sink()(Log::Line{level, subsystem_, category_, std::string(message)});
            return;
        }
    }
    // Copied because a string_view need not end in a null byte, which the -1 lengths below rely
    // on.
    std::string text(message);
    const GLogField fields[] = {
        {"GLIB_DOMAIN", "Vellquin", -1},
        {"MESSAGE", text.c_str(), -1},
        {"SUBSYSTEM", subsystem_.c_str(), -1},
        {"CATEGORY", category_.c_str(), -1},
    };
    g_log_structured_array(glibLevel(level), fields, G_N_ELEMENTS(fields));
}

namespace Log {

const std::string& subsystem() {
    // The first call fixes the name, so an application id set later is not seen.
    static const std::string value = [] {
        // The app's GApplication id when the app has registered one.
        if (GApplication* app = g_application_get_default()) {
            if (const char* id = g_application_get_application_id(app)) return std::string(id);
        }
        return std::string("com.tessaloven.Vellquin");
    }();
    return value;
}

const Logger& store() {
    static const Logger logger(subsystem(), "store");
    return logger;
}

void setSink(Sink newSink) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(newSink);
}

} // namespace Log
} // namespace vellquin
