#pragma once
// GTK started once for a benchmark that draws widgets; a benchmark run
// without a display is skipped with that reason.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

namespace vellquin::bench {

inline bool displayReady(benchmark::State& state) {
    static const bool display = [] {
        if (!gtk_init_check()) return false;
        Gtk::init_gtkmm_internals();
        return true;
    }();
    if (!display) state.SkipWithError("no display");
    return display;
}

} // namespace vellquin::bench
