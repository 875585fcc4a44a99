// The introduction's moving parts. Figures:
// - one frame of the confetti burst (46 pieces, mid-burst) drawn into an
//   image the panel's size, as the frame clock asks for it;
// - the panel placed again (the X round trip of a move), as at each change
//   of its size;
// - a change of step to the panel laid out at its new size and placed
//   again (a body of a few lines on one step and none on the next); this
//   includes waiting for the frame clock's next frame.
// - the introduction's app list over 50 catalogue apps and 200 desktop
//   entries (a data folder of the bench's own): the catalogue asked cold
//   (a fresh process, GIO's index of desktop entries not yet read; the
//   process start is not counted) and warm, and the list drawn in the
//   shown panel each time it comes up.
// Run under xvfb-run: the panel is a real window.
#include "Core/AppSettings.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/DeepLinkCatalog.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Features/Welcome/ConfettiBurst.hpp"
#include "Features/Welcome/WelcomeModule.hpp"
#include "Links/AppLinks.hpp"
#include "Platform/AppStyle.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchFolder.hpp"
#include "BenchMain.hpp"
#include "BenchLoop.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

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

struct ShownPanel {
    bench::Folder folder;
    ManualExecutor executor;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LibraryStore> store;
    std::shared_ptr<WelcomeModule> module;

    ShownPanel() {
        settings = std::make_unique<AppSettings>(
            std::make_unique<PreferencesFile>(folder.path / "settings.json", executor));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
        module = WelcomeModule::make(executor, *settings, *store);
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
        bench::waitOrEnd([&] { return laidOut; }, "the panel laid out");
        ShownPanel::settle();
    }
    connection.disconnect();
}
BENCHMARK(BM_StepChangeToPlacedPanel)->Unit(benchmark::kMicrosecond);

// The desktop entries and the catalogue of the app-list figures: 200
// entries, of which 25 are apps of the catalogue's 50 (every other one).
constexpr int catalogueApps = 50;
constexpr int desktopEntries = 200;
std::string catalogueID(int n) { return "org.example.Linked" + std::to_string(n); }

std::vector<DeepLinkTemplate> catalogueTemplates() {
    std::vector<DeepLinkTemplate> made;
    for (int n = 0; n < catalogueApps; ++n) {
        for (int screen = 0; screen < 3; ++screen) {
            DeepLinkTemplate one;
            one.appName = "Linked " + std::to_string(n);
            one.bundleID = catalogueID(n);
            one.title = "Screen " + std::to_string(screen);
            one.address = "linked" + std::to_string(n) + "://screen/{name}";
            one.placeholder = "a name";
            one.suggestedName = one.appName;
            one.typed = true;
            made.push_back(std::move(one));
        }
    }
    return made;
}

void writeDesktopEntries(const std::filesystem::path& data) {
    std::filesystem::create_directories(data / "applications");
    for (int n = 0; n < desktopEntries; ++n) {
        const bool linked = n < catalogueApps && n % 2 == 0;
        const std::string id = linked ? catalogueID(n) : "org.example.Other" + std::to_string(n);
        bench::writeFile(data / "applications" / (id + ".desktop"),
                         "[Desktop Entry]\nType=Application\nName=App " + std::to_string(n) + "\nExec=true\n");
    }
}

std::vector<DeepLinkCatalog::App> appList(WorkspaceApps& workspace) {
    static const std::vector<DeepLinkTemplate> templates = catalogueTemplates();
    return DeepLinkCatalog::apps(templates, AppLinks::rules(), AppLinkResolver::installedIn(workspace));
}

// The data folder every figure of this program reads apps from.
std::filesystem::path& dataFolder() {
    static std::filesystem::path folder;
    return folder;
}

// Only this program's entries, set before anything asks GIO.
void useDataFolder(const std::filesystem::path& data) {
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (data / "none").c_str(), 1);
}

// The child of a cold figure: the catalogue asked once; prints nanoseconds.
int coldAppList(const char* data) {
    useDataFolder(data);
    Workspace workspace;
    const auto begin = std::chrono::steady_clock::now();
    const std::vector<DeepLinkCatalog::App> apps = appList(workspace);
    const auto end = std::chrono::steady_clock::now();
    if (apps.size() != static_cast<std::size_t>(catalogueApps)) return 1;
    std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(end - begin).count()));
    return 0;
}

std::string& programPath() {
    static std::string path;
    return path;
}

void BM_AppListCold(benchmark::State& state) {
    for (auto _ : state) {
        std::string data = dataFolder().string();
        char* argv[] = {programPath().data(), const_cast<char*>("--cold-app-list"), data.data(), nullptr};
        gchar* out = nullptr;
        gint status = 0;
        if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr, &status,
                          nullptr) ||
            status != 0) {
            g_free(out);
            state.SkipWithError("the cold child failed");
            return;
        }
        state.SetIterationTime(std::strtod(out, nullptr) / 1e9);
        g_free(out);
    }
}
BENCHMARK(BM_AppListCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AppListWarm(benchmark::State& state) {
    Workspace workspace;
    benchmark::DoNotOptimize(appList(workspace));
    for (auto _ : state) benchmark::DoNotOptimize(appList(workspace));
}
BENCHMARK(BM_AppListWarm)->Unit(benchmark::kMicrosecond);

void BM_AppListShown(benchmark::State& state) {
    ShownPanel panel;
    Workspace workspace;
    panel.module->view()->catalogue = [&] { return appList(workspace); };
    Welcome& welcome = panel.module->welcome();
    welcome.beat.set(Welcome::Beat::kinds);
    ShownPanel::settle();
    // The list made, and the one before let go.
    for (auto _ : state) {
        welcome.aside.set(Welcome::Aside::apps());
        welcome.aside.set(std::nullopt);
        ShownPanel::settle();
    }
}
BENCHMARK(BM_AppListShown)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--cold-app-list") == 0) return coldAppList(argv[2]);
    programPath() = std::filesystem::read_symlink("/proc/self/exe").string();
    bench::Folder data;
    writeDesktopEntries(data.path);
    dataFolder() = data.path;
    useDataFolder(data.path);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "bench_welcome: no display (run under xvfb-run)\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    AppStyle::load();
    return bench::runBenchmarks(argc, argv);
}
