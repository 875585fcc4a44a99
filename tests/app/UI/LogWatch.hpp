#pragma once
// Fails the case that logs a GLib critical or warning (a failed
// g_return_if_fail, glibmm's "2nd C++ wrapper", a GTK warning) while a
// watch is kept: such a line is a fault in the widgets' lives, which a
// test would otherwise pass over. Messages still reach the log as before.

#include <glib.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vellquin::testing {

class LogWatch {
public:
    LogWatch() {
        static std::once_flag installed;
        std::call_once(installed, [] { g_log_set_writer_func(&LogWatch::write, nullptr, nullptr); });
        std::lock_guard lock(mutex());
        active() = this;
    }
    ~LogWatch() {
        {
            std::lock_guard lock(mutex());
            active() = nullptr;
        }
        for (const std::string& line : lines_) ADD_FAILURE() << "logged: " << line;
    }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // What was logged so far, emptied.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex());
        return std::exchange(lines_, {});
    }

private:
    static std::mutex& mutex() {
        static std::mutex shared;
        return shared;
    }
    static LogWatch*& active() {
        static LogWatch* shared = nullptr;
        return shared;
    }
    static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
        if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
            std::string domain;
            std::string message;
            for (gsize i = 0; i < count; ++i) {
                const std::string key = fields[i].key;
                const auto* value = static_cast<const char*>(fields[i].value);
                if (!value) continue;
                std::string text = fields[i].length < 0 ? std::string(value)
                                                        : std::string(value, static_cast<std::size_t>(fields[i].length));
                if (key == "GLIB_DOMAIN") domain = text;
                if (key == "MESSAGE") message = text;
            }
            std::lock_guard lock(mutex());
            if (active()) active()->lines_.push_back(domain + ": " + message);
        }
        return g_log_writer_default(level, fields, count, data);
    }

    std::vector<std::string> lines_;
};

} // namespace vellquin::testing
