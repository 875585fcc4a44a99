#pragma once

// The main loop as the benchmarks that drive GTK and web views need it.

#include "Platform/AppStyle.hpp"
#include "support/MainLoopWait.hpp"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace vellquin::bench {

// Runs the main context until the condition holds or the time is up,
// letting every source run (the tests' wait).
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return testing::runUntil(condition, timeout);
}

// Runs the main context until the condition holds. A bench never waits
// without end: when the time is up first, the run ends, saying what it
// waited for. No tick wakes the loop meanwhile, so the turns measured are
// the work's own.
inline void waitOrEnd(const std::function<bool()>& condition, const char* what,
                      std::chrono::seconds timeout = std::chrono::seconds(120)) {
    bool expired = false;
    const guint deadline = g_timeout_add_seconds(
        static_cast<guint>(timeout.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!condition() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (expired) {
        std::fprintf(stderr, "gave up after %lld s waiting for %s\n", static_cast<long long>(timeout.count()), what);
        std::exit(1);
    }
    g_source_remove(deadline);
}

// For a loop that polls: ends the run, saying what it waited for, once the
// deadline has passed.
inline void endIfPast(std::chrono::steady_clock::time_point deadline, const char* what) {
    if (std::chrono::steady_clock::now() <= deadline) return;
    std::fprintf(stderr, "gave up waiting for %s\n", what);
    std::exit(1);
}

// GTK and gtkmm, started once; false without a display.
inline bool startGtk() {
    static const bool started = [] {
        if (!gtk_init_check()) return false;
        Gtk::init_gtkmm_internals();
        AppStyle::load();
        return true;
    }();
    return started;
}

} // namespace vellquin::bench
