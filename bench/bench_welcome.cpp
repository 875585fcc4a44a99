// The introduction's moving parts. Figures:
// - one frame of the confetti burst (46 pieces, mid-burst) drawn into an
//   image the panel's size, as the frame clock asks for it;
// - the panel placed again (the X round trip of a move), as at each change
//   of its size;
// - a change of step to the panel laid out at its new size and placed
//   again (a body of a few lines on one step and none on the next); this
//   includes waiting for the frame clock's next frame.
// Run under xvfb-run: the panel is a real window.
#include "App/AppSettings.hpp"
#include "Features/Welcome/ConfettiBurst.hpp"
#include "Features/Welcome/WelcomeModule.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/ManualExecutor.hpp"

#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>

#include <gtk/gtk.h>

using namespace vellquin;

namespace {

void BM_ConfettiFrame(benchmark::State& state) {
    const std::vector<ConfettiBurst::Piece> pieces = ConfettiBurst::make();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 340, 200);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        ConfettiBurst::draw(cr, pieces, 0.75, 340, 200);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_ConfettiFrame);

// No apps: the bench shows no catalogue.
struct NoApps : WorkspaceApps {
    std::optional<std::string> urlForApplication(const URL&) override { return std::nullopt; }
    std::vector<std::string> urlsForApplications(const URL&) override { return {}; }
    std::optional<std::string> urlForApplication(const std::string&) override { return std::nullopt; }
    std::optional<std::string> desktopID(const std::string&) override { return std::nullopt; }
    std::string appName(const std::string&) override { return {}; }
};

struct ShownPanel {
    bench::Folder folder;
    ManualExecutor executor;
    NoApps apps;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<WelcomeModule> module;

    ShownPanel() {
        settings = std::make_unique<AppSettings>(
            std::make_unique<PreferencesFile>(folder.path / "settings.json", executor));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
        module = WelcomeModule::make(executor, *settings, *store, apps);
        module->anchor = [] { return std::optional<X11Placement::Point>(X11Placement::Point{600, 10}); };
        module->showWelcome();
        auto* lines = Gtk::make_managed<Gtk::Label>("A body of a few lines\nstands in\nfor a step's own");
        module->view()->body(WelcomeView::Page::kinds).append(*lines);
        settle();
    }
    static void settle() {
        while (g_main_context_iteration(nullptr, false)) {
        }
    }
};

void BM_PanelPlacement(benchmark::State& state) {
    ShownPanel panel;
    for (auto _ : state) panel.module->window().place();
}
BENCHMARK(BM_PanelPlacement);

void BM_StepChangeToPlacedPanel(benchmark::State& state) {
    ShownPanel panel;
    Gtk::Window& window = *panel.module->window().window();
    bool laidOut = false;
    auto connection = window.get_surface()->signal_layout().connect([&](int, int) { laidOut = true; });
    bool forward = true;
    for (auto _ : state) {
        laidOut = false;
        if (forward) {
            panel.module->welcome().advance();
        } else {
            panel.module->welcome().back();
        }
        forward = !forward;
        while (!laidOut) g_main_context_iteration(nullptr, true);
        ShownPanel::settle();
    }
    connection.disconnect();
}
BENCHMARK(BM_StepChangeToPlacedPanel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "bench_welcome: no display (run under xvfb-run)\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
