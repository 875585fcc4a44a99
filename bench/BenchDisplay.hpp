#pragma once
// GTK on the display for the benchmarks that draw widgets, set up once as
// the app sets it up (its style; its windows drawn by the cairo renderer,
// with GTK's GL off); a benchmark run without a display is skipped with
// "no display".

#include "Platform/AppStyle.hpp"
#include "Platform/Rendering.hpp"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

namespace vellquin::bench {

inline bool displayReady(benchmark::State& state) {
    static const bool display = [] {
        const bool withoutGL = Rendering::prepare();
        if (!gtk_init_check()) return false;
        if (withoutGL) Rendering::finish();
        Gtk::init_gtkmm_internals();
        AppStyle::load();
        return true;
    }();
    if (!display) state.SkipWithError("no display");
    return display;
}

} // namespace vellquin::bench
