// The General page's fast switch: a toggle of "Scroll to switch bars"
// writes the preferences file through at once. Ten toggles an iteration;
// the figure is the time of ten, and "writes per toggle" counts the files
// put in place (each atomic write gives the file a new inode).
// Run under xvfb-run: the page is a real widget.
#include "Core/AppSettings.hpp"
#include "Features/Settings/GeneralPane.hpp"
#include "Platform/AppStyle.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchFolder.hpp"
#include "BenchMain.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>

#include <gtk/gtk.h>
#include <sys/stat.h>

using namespace vellquin;

namespace {

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

void BM_WheelSwitchTenToggles(benchmark::State& state) {
    bench::Folder folder;
    ManualExecutor executor;
    const std::filesystem::path file = folder.path / "settings.json";
    AppSettings settings(std::make_unique<PreferencesFile>(file, executor));
    LoginItemController loginItem(Autostart(folder.path / "autostart", "/usr/bin/vellquin"));
    auto* pane = Gtk::make_managed<GeneralPane>(GeneralPane::Inputs{settings, loginItem});
    g_object_ref_sink(pane->gobj());
    std::int64_t toggles = 0;
    std::int64_t writes = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const ino_t before = inodeOf(file);
            pane->wheelSwitch().set_active(!pane->wheelSwitch().get_active());
            if (inodeOf(file) != before) ++writes;
            ++toggles;
        }
    }
    state.counters["writes per toggle"] = toggles ? static_cast<double>(writes) / static_cast<double>(toggles) : 0;
    g_object_unref(pane->gobj());
}
BENCHMARK(BM_WheelSwitchTenToggles)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "bench_settings: no display (run under xvfb-run)\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    AppStyle::load();
    Log::setSink([](const Log::Line&) {});
    return bench::runBenchmarks(argc, argv);
}
