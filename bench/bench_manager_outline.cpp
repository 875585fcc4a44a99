// A bar's outline in the Manager over 5,000 shortcuts in groups of 20, all
// open: the outline drawn again for each keystroke of a search typed letter
// by letter (the lines worked out, the list's model replaced in one splice,
// and the window's frame with the rows it shows), beside the lines alone;
// and a row's context menu built over a bar of 500 groups, whose "Move to"
// lists every one of them by its path. Run under xvfb-run: the rows are GTK
// widgets.
#include "Features/Manager/BarContentsView.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/ManualExecutor.hpp"

#include "BenchDisplay.hpp"
#include "LargeLibrary.hpp"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

using namespace vellquin;

namespace {

struct OutlineFixture {
    bench::Folder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;

    explicit OutlineFixture(const Library& library) {
        const Bar bar(ID<Bar>::make(), "Work", "library.json");
        bench::writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex({bar}, bar.id)));
        bench::writeFile(folder.path / "library.json", JSONStore<Library>::encode(library));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
    }
};

// What a person types, letter by letter, then clears.
const std::vector<std::string>& keystrokes() {
    static const std::vector<std::string> typed = [] {
        std::vector<std::string> out;
        const std::string word = "page 12";
        for (std::size_t i = 1; i <= word.size(); ++i) out.push_back(word.substr(0, i));
        out.emplace_back();
        return out;
    }();
    return typed;
}

void settleFrames() {
    for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, false);
}

void BM_OutlineRedrawnPerKeystroke(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    OutlineFixture fixture(bench::largeLibrary(int(state.range(0))));
    auto* view = new BarContentsView(fixture.store->activeBarID().value(), *fixture.store, nullptr, {});
    for (const Shortcut& group : fixture.store->library().shortcuts) view->setExpanded(group.id, true);
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.set_child(*Gtk::manage(view));
    window.present();
    settleFrames();
    std::size_t next = 0;
    for (auto _ : state) {
        view->setSearch(keystrokes()[next]);
        next = (next + 1) % keystrokes().size();
        settleFrames();
    }
    window.destroy();
}
BENCHMARK(BM_OutlineRedrawnPerKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond);


void BM_OutlineLinesPerKeystroke(benchmark::State& state) {
    const Library library = bench::largeLibrary(int(state.range(0)));
    std::unordered_set<ID<Shortcut>> expanded;
    for (const Shortcut& group : library.shortcuts) expanded.insert(group.id);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BarOutline::lines(library, expanded, keystrokes()[next]));
        next = (next + 1) % keystrokes().size();
    }
}
BENCHMARK(BM_OutlineLinesPerKeystroke)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ContextMenuOverManyGroups(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    Library library;
    for (int i = 0; i < state.range(0); ++i) {
        library.shortcuts.emplace_back(ID<Shortcut>::make(), "Group " + std::to_string(i),
                                       Target::group(GroupTarget({Shortcut(ID<Shortcut>::make(), "Inside",
                                                                           Target::app(AppTarget("org.example.A")))})));
    }
    library.shortcuts.emplace_back(ID<Shortcut>::make(), "Mail", Target::app(AppTarget("org.example.Mail")));
    OutlineFixture fixture(library);
    BarContentsView view(fixture.store->activeBarID().value(), *fixture.store, nullptr, {});
    const BarOutline::Line line = view.lines().back();
    for (auto _ : state) benchmark::DoNotOptimize(view.contextMenu(*line.shortcut, line.row));
}
BENCHMARK(BM_ContextMenuOverManyGroups)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
