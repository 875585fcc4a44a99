// A bar of 2,000 shortcuts shown from nothing to its first frame, beside a
// plain Gtk::ListView of 2,000 labels as anchor (the goal: within 1.5× of
// it), and scrolled a page at a time (a frame within 16 ms at 60 Hz).
// A bar's outline in the Manager over 2,000 and 5,000 shortcuts in groups of
// 20, all open: the outline drawn again for each keystroke of a search typed letter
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
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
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
BENCHMARK(BM_OutlineRedrawnPerKeystroke)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Draws the window once, as its frame clock would.
void drawFrame(Gtk::Window& window) {
    GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(window.gobj()));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), window.get_width(), window.get_height());
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
    g_object_unref(paintable);
}

// The large library's pages all at the top level: 2,000 lines at once.
Library flat(int count) {
    Library library;
    for (const Shortcut& shortcut : bench::largeLibrary(count).allShortcuts()) {
        if (shortcut.target.kind() != Target::Kind::group) library.shortcuts.push_back(shortcut);
    }
    return library;
}

// A bar of n shortcuts, all at the top level, made and shown to its first
// frame, as picking it in the sidebar shows it.
void BM_BarShownToFirstFrame(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    OutlineFixture fixture(flat(int(state.range(0))));
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.present();
    settleFrames();
    for (auto _ : state) {
        auto* view = new BarContentsView(fixture.store->activeBarID().value(), *fixture.store, nullptr, {});
        window.set_child(*Gtk::manage(view));
        settleFrames();
        drawFrame(window);
        state.PauseTiming();
        window.unset_child();
        settleFrames();
        state.ResumeTiming();
    }
    window.destroy();
}
BENCHMARK(BM_BarShownToFirstFrame)->Arg(2000)->Unit(benchmark::kMillisecond);

// The anchor: a plain list view of n labels, made and shown to its first
// frame in the same window.
void BM_PlainListViewShownToFirstFrame(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    std::vector<Glib::ustring> names;
    for (int i = 0; i < state.range(0); ++i) names.push_back("Page " + std::to_string(i));
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.present();
    settleFrames();
    for (auto _ : state) {
        auto model = Gtk::StringList::create(names);
        auto factory = Gtk::SignalListItemFactory::create();
        factory->signal_setup().connect(
            [](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<Gtk::Label>()); });
        factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
            auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
            if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()); label && text) label->set_text(text->get_string());
        });
        auto* list = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(model), factory);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_child(*list);
        window.set_child(*scroller);
        settleFrames();
        drawFrame(window);
        state.PauseTiming();
        window.unset_child();
        settleFrames();
        state.ResumeTiming();
    }
    window.destroy();
}
BENCHMARK(BM_PlainListViewShownToFirstFrame)->Arg(2000)->Unit(benchmark::kMillisecond);

// A page down through an open bar of n shortcuts and its frame.
void BM_OutlineScrolledAPage(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    OutlineFixture fixture(bench::largeLibrary(int(state.range(0))));
    auto* view = new BarContentsView(fixture.store->activeBarID().value(), *fixture.store, nullptr, {});
    for (const Shortcut& group : fixture.store->library().shortcuts) view->setExpanded(group.id, true);
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.set_child(*Gtk::manage(view));
    window.present();
    settleFrames();
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(view->list().get_parent());
    if (!scroller) {
        state.SkipWithError("no scroller");
        return;
    }
    auto along = scroller->get_vadjustment();
    for (auto _ : state) {
        double next = along->get_value() + along->get_page_size();
        if (next > along->get_upper() - along->get_page_size()) next = 0;
        along->set_value(next);
        settleFrames();
        drawFrame(window);
    }
    window.destroy();
}
BENCHMARK(BM_OutlineScrolledAPage)->Arg(2000)->Unit(benchmark::kMillisecond);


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
