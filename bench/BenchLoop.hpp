#pragma once

// The main loop as the benchmarks that drive GTK and web views need it.

#include "Platform/AppStyle.hpp"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <chrono>
#include <functional>

namespace vellquin::bench {

// Runs the main context until the condition holds or the time is up; a
// regular wake-up brings a blocking iteration back to the condition.
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = condition();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        held = condition();
    }
    g_source_remove(tick);
    return held;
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
