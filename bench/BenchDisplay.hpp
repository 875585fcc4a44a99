#pragma once
// GTK started once for the benchmarks of widgets; a run without a display
// skips with one line (run them under xvfb-run).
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
