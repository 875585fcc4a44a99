// The Manager's account detail and menu-bar preview: counting how many
// shortcuts use an account over 30 bars of 2,000 shortcuts (what the detail
// does once per change of the store), with every other bar unchanged since
// the last count and with one bar's file written by another program in
// between; and drawing the preview with 30 icons, as each frame that shows
// it does. Run under xvfb-run: the preview is a GTK widget.
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Manager/MenuBarPreview.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchDisplay.hpp"
#include "LargeLibrary.hpp"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <cairomm/context.h>

using namespace vellquin;

namespace {

using bench::Folder;

struct UsageFixture {
    Folder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    std::vector<std::string> files;

    UsageFixture(int bars, int perBar) {
        files = bench::writeBars(folder.path, bars, perBar);
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
    }
};

void BM_AccountUsage(benchmark::State& state) {
    UsageFixture fixture(int(state.range(0)), int(state.range(1)));
    const ID<Session> account = ID<Session>::make();
    // The first count reads every bar; the detail's later counts find them kept.
    benchmark::DoNotOptimize(fixture.store->usage(account));
    for (auto _ : state) benchmark::DoNotOptimize(fixture.store->usage(account));
}
BENCHMARK(BM_AccountUsage)->Args({30, 2000})->Unit(benchmark::kMillisecond);

void BM_AccountUsageAfterABarChanged(benchmark::State& state) {
    UsageFixture fixture(int(state.range(0)), int(state.range(1)));
    const ID<Session> account = ID<Session>::make();
    benchmark::DoNotOptimize(fixture.store->usage(account));
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another program rewrites one bar, so that one is read again.
        const int bar = 1 + (turn++ % (int(state.range(0)) - 1));
        bench::writeFile(fixture.folder.path / bench::barFile(bar), fixture.files[bar] + " ");
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture.store->usage(account));
    }
}
BENCHMARK(BM_AccountUsageAfterABarChanged)->Args({30, 2000})->Unit(benchmark::kMillisecond);

void BM_PreviewRedrawn(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    IconRenderer icons;
    MenuBarPreview preview(icons);
    std::vector<Shortcut> shortcuts;
    Library library = bench::largeLibrary(int(state.range(0)) * 20);
    for (std::size_t i = 0; i < library.shortcuts.size(); ++i) {
        // Every fifth a divider, the others the groups' own icons.
        shortcuts.push_back(i % 5 == 4 ? Shortcut::divider("") : library.shortcuts[i]);
    }
    preview.set(shortcuts, shortcuts[3].id);
    const int width = 1600;
    const int height = static_cast<int>(MenuBarPreviewRules::thickness + 2 * MenuBarPreview::inset);
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width * 2, height * 2);
    cairo_surface_set_device_scale(surface->cobj(), 2, 2);
    auto context = Cairo::Context::create(surface);
    for (auto _ : state) preview.paint(context, width, height);
}
BENCHMARK(BM_PreviewRedrawn)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
