// A bar of 2,000 shortcuts shown from nothing to its first frame, beside a
// plain Gtk::ListView of 2,000 labels as anchor (the goal: within 1.5× of
// it), and to the frame with all its lines in the list; the same bar picked in the whole Manager's sidebar over 30 such bars,
// its strip and icons included; the whole of an open bar of 2,000 scrolled
// at a fling's pace, frame by frame through the window's frame clock,
// beside the plain list view (each frame within 16.7 ms at 60 Hz; the
// frame's time on the main thread's CPU too, which other processes on a
// busy machine do not lengthen, though a virtual machine's processor paused
// by its host does).
// A bar's outline over 2,000 and 5,000 shortcuts in groups of 20, all open:
// each keystroke of a search typed letter by letter to the updated list's
// frame (goal: 50 ms), beside the lines alone; and a row's context menu
// built over a bar of 500 groups, whose "Move to" lists every one of them by
// its path. Every frame waited for is the frame clock's own, drawn by the
// window's renderer. Run under xvfb-run: the rows are GTK widgets.
#include "Core/AppSettings.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Manager/BarContentsView.hpp"
#include "Features/Manager/ManagerModule.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/PageTitle.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Storage/LibraryStore.hpp"
#include "Storage/PreferencesFile.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchDisplay.hpp"
#include "BenchLoop.hpp"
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

// Runs the main loop until the window's frame clock has painted a frame
// begun after this call: the layout, the snapshot and the renderer's draw.
void untilPainted(Gtk::Window& window) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    if (!clock) return;
    bool painted = false;
    const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }),
                                                    &painted);
    window.queue_draw();
    bench::waitOrEnd([&] { return painted; }, "a painted frame");
    g_signal_handler_disconnect(clock, handler);
}

// A bar of n shortcuts in groups of 20, all open, with its icons: each
// keystroke of a search typed letter by letter into the field, to the
// updated list's frame.
// The anchor's rows: a label showing the model's string, nothing more.
Glib::RefPtr<Gtk::SignalListItemFactory> plainLabelFactory() {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect(
        [](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<Gtk::Label>()); });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()); label && text) label->set_text(text->get_string());
    });
    return factory;
}

void BM_OutlineRedrawnPerKeystroke(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    OutlineFixture fixture(bench::largeLibrary(int(state.range(0))));
    IconRenderer icons;
    auto* view = new BarContentsView(fixture.store->activeBarID().value(), *fixture.store, &icons, {});
    for (const Shortcut& group : fixture.store->library().shortcuts) view->setExpanded(group.id, true);
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.set_child(*Gtk::manage(view));
    window.present();
    untilPainted(window);
    std::size_t next = 0;
    for (auto _ : state) {
        // Typed into the field, as a person types: the field's own wait
        // before it tells the outline is part of the keystroke.
        const std::string& typed = keystrokes()[next];
        view->searchField().set_text(typed);
        bench::waitOrEnd([&] { return view->search() == typed; }, "the outline to take the search");
        untilPainted(window);
        next = (next + 1) % keystrokes().size();
    }
    window.destroy();
}
BENCHMARK(BM_OutlineRedrawnPerKeystroke)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One shortcut renamed in a large bar, as an edit in the drawer or an
// assistant's rename makes it: the outline drawn again to the next frame.
void BM_OutlineRedrawnPerEdit(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    OutlineFixture fixture(bench::largeLibrary(int(state.range(0))));
    IconRenderer icons;
    auto* view = new BarContentsView(fixture.store->activeBarID().value(), *fixture.store, &icons, {});
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.set_child(*Gtk::manage(view));
    window.present();
    untilPainted(window);
    const std::vector<Shortcut>& top = fixture.store->library().shortcuts;
    const ID<Shortcut> renamed = top[top.size() / 2].id;
    bool other = false;
    for (auto _ : state) {
        other = !other;
        fixture.store->mutate([&](Library& library) {
            for (Shortcut& shortcut : library.shortcuts) {
                if (shortcut.id == renamed) shortcut.name = other ? "Renamed" : "Renamed again";
            }
        });
        untilPainted(window);
    }
    window.destroy();
}
BENCHMARK(BM_OutlineRedrawnPerEdit)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);

// The large library's pages all at the top level: 2,000 lines at once,
// each bar's named apart from the others'.
Library flat(int count, int bar = 0) {
    Library library;
    for (const Shortcut& shortcut : bench::largeLibrary(count, bar).allShortcuts()) {
        if (shortcut.target.kind() == Target::Kind::group) continue;
        library.shortcuts.push_back(shortcut);
        if (bar > 0) library.shortcuts.back().name += " of bar " + std::to_string(bar);
    }
    return library;
}

// A bar of n shortcuts, all at the top level, made and shown to its first
// frame, as picking it in the sidebar shows it; or to the frame after the
// last of its lines joined the list (the first frame draws the lines in
// view, the rest come a frame later).
void showBar(benchmark::State& state, bool wholeList) {
    if (!bench::displayReady(state)) return;
    OutlineFixture fixture(flat(int(state.range(0))));
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.present();
    untilPainted(window);
    for (auto _ : state) {
        auto* view = new BarContentsView(fixture.store->activeBarID().value(), *fixture.store, nullptr, {});
        window.set_child(*Gtk::manage(view));
        GListModel* listed = G_LIST_MODEL(view->list().get_model()->gobj());
        if (wholeList) {
            bench::waitOrEnd([&] { return g_list_model_get_n_items(listed) >= view->lines().size(); },
                             "the whole list");
        }
        untilPainted(window);
        state.PauseTiming();
        window.unset_child();
        untilPainted(window);
        state.ResumeTiming();
    }
    window.destroy();
}

void BM_BarShownToFirstFrame(benchmark::State& state) { showBar(state, false); }
BENCHMARK(BM_BarShownToFirstFrame)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_BarShownToWholeList(benchmark::State& state) { showBar(state, true); }
BENCHMARK(BM_BarShownToWholeList)->Arg(2000)->Unit(benchmark::kMillisecond);

// The anchor: a plain list view of n labels, made and shown to its first
// frame in the same window.
void BM_PlainListViewShownToFirstFrame(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    std::vector<Glib::ustring> names;
    for (int i = 0; i < state.range(0); ++i) names.push_back("Page " + std::to_string(i));
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.present();
    untilPainted(window);
    for (auto _ : state) {
        auto model = Gtk::StringList::create(names);
        auto factory = plainLabelFactory();
        auto* list = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(model), factory);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_child(*list);
        window.set_child(*scroller);
        untilPainted(window);
        state.PauseTiming();
        window.unset_child();
        untilPainted(window);
        state.ResumeTiming();
    }
    window.destroy();
}
BENCHMARK(BM_PlainListViewShownToFirstFrame)->Arg(2000)->Unit(benchmark::kMillisecond);

// Where the editor's parts find installed apps: nowhere.
class NoApps : public WorkspaceApps {
public:
    std::optional<std::string> urlForApplication(const URL&) override { return std::nullopt; }
    std::vector<std::string> urlsForApplications(const URL&) override { return {}; }
    std::optional<std::string> urlForApplication(const std::string&) override { return std::nullopt; }
    std::optional<std::string> desktopID(const std::string&) override { return std::nullopt; }
    std::string appName(const std::string&) override { return {}; }
};

// The whole Manager over 30 bars of n shortcuts each, all at the top level
// and in the panel, with the editor's icons and the panel strip.
struct ManagerFixture {
    bench::Folder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    std::vector<ID<Bar>> bars;
    PreferencesFile editorPreferences{folder.path / "editor.json", executor};
    SlackWorkspaceStore slack{editorPreferences};
    AppLinkResolver resolver{slack, AppLinks::everyAppInstalled};
    IconRenderer icons;
    NoApps apps;
    BookmarkAccess bookmarks{Bytes(32, 7)};
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<ManagerModule> module;

    ManagerFixture(int count, int perBar) {
        std::vector<Bar> index;
        for (int b = 0; b < count; ++b) {
            index.emplace_back(ID<Bar>::make(), "Bar " + std::to_string(b), bench::barFile(b));
            bench::writeFile(folder.path / index.back().file, JSONStore<Library>::encode(flat(perBar, b)));
            bars.push_back(index.back().id);
        }
        bench::writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex(index, index.front().id)));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
        settings = std::make_unique<AppSettings>(
            std::make_unique<PreferencesFile>(folder.path / "settings.json", executor));
        module = ManagerModule::make(executor, *settings, *store, nullptr);
        module->useEditor({icons, resolver, apps, bookmarks, PageTitle::fetcher(std::make_shared<PageTitle>())});
        module->request("");
        Gtk::Window* window = module->window().window();
        bench::spinUntil([&] { return window && window->get_mapped(); }, std::chrono::seconds(10));
        executor.runPending();
    }
    ~ManagerFixture() {
        if (Gtk::Window* window = module->window().window()) window->destroy();
        module.reset();
    }
};

// Picking another bar of n shortcuts in the Manager's sidebar, to the
// window's first frame showing it: the bar read, its outline and strip.
void BM_BarPickedToFirstFrame(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ManagerFixture fixture(30, int(state.range(0)));
    Gtk::Window& window = *fixture.module->window().window();
    untilPainted(window);
    std::size_t next = 1;
    for (auto _ : state) {
        fixture.module->route().setSelection(ManagerSelection::bar(fixture.bars[next]));
        untilPainted(window);
        state.PauseTiming();
        next = (next + 1) % fixture.bars.size();
        fixture.executor.runPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarPickedToFirstFrame)->Arg(2000)->Unit(benchmark::kMillisecond);

// Frames over a scroll of the whole list at a fling's pace (a hundred
// pixels a frame), each frame's work from the frame clock's start to its
// end, over every round: the 60 Hz budget is 16.7 ms.
void scrollWhole(benchmark::State& state, Gtk::Window& window, Gtk::ScrolledWindow& scroller) {
    untilPainted(window);
    auto along = scroller.get_vadjustment();
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    struct Frames {
        bool scrolling = false;
        std::chrono::steady_clock::time_point began;
        double cpuBegan = 0;
        std::vector<double> millis;
        std::vector<double> cpuMillis;
        static double cpuNow() {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
        }
    } frames;
    const gulong begin = g_signal_connect_swapped(clock, "before-paint", G_CALLBACK(+[](Frames* f) {
                                                      f->began = std::chrono::steady_clock::now();
                                                      f->cpuBegan = Frames::cpuNow();
                                                  }),
                                                  &frames);
    const gulong end = g_signal_connect_data(
        clock, "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, Frames* f) {
            if (!f->scrolling) return;
            f->millis.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f->began).count());
            f->cpuMillis.push_back(Frames::cpuNow() - f->cpuBegan);
        }),
        &frames, nullptr, G_CONNECT_AFTER);
    for (auto _ : state) {
        along->set_value(0);
        untilPainted(window);
        frames.scrolling = true;
        const guint tick = gtk_widget_add_tick_callback(
            GTK_WIDGET(scroller.gobj()),
            +[](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
                auto* adjustment = static_cast<Gtk::Adjustment*>(data);
                adjustment->set_value(adjustment->get_value() + 100);
                return G_SOURCE_CONTINUE;
            },
            along.get(), nullptr);
        bench::waitOrEnd([&] { return along->get_value() >= along->get_upper() - along->get_page_size(); },
                         "the scroll to the end");
        untilPainted(window);
        frames.scrolling = false;
        gtk_widget_remove_tick_callback(GTK_WIDGET(scroller.gobj()), tick);
    }
    g_signal_handler_disconnect(clock, begin);
    g_signal_handler_disconnect(clock, end);
    const auto report = [&](std::vector<double> sorted, const std::string& prefix) {
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty()) return;
        state.counters[prefix + "p50_ms"] = sorted[sorted.size() / 2];
        state.counters[prefix + "p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        state.counters[prefix + "max_ms"] = sorted.back();
        state.counters[prefix + "over_16_7"] =
            double(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 1000.0 / 60; }));
    };
    state.counters["frames"] = double(frames.millis.size());
    report(frames.millis, "");
    report(frames.cpuMillis, "cpu_");
}

// The whole of a bar of n shortcuts in groups of 20, all open, scrolled.
void BM_OutlineScrolledWhole(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    OutlineFixture fixture(bench::largeLibrary(int(state.range(0))));
    IconRenderer icons;
    auto* view = new BarContentsView(fixture.store->activeBarID().value(), *fixture.store, &icons, {});
    for (const Shortcut& group : fixture.store->library().shortcuts) view->setExpanded(group.id, true);
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.set_child(*Gtk::manage(view));
    window.present();
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(view->list().get_parent());
    if (!scroller) {
        state.SkipWithError("no scroller");
        return;
    }
    scrollWhole(state, window, *scroller);
    window.destroy();
}
BENCHMARK(BM_OutlineScrolledWhole)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: the plain list view of n labels, scrolled the same way.
void BM_PlainListViewScrolledWhole(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    std::vector<Glib::ustring> names;
    for (int i = 0; i < state.range(0); ++i) names.push_back("Page " + std::to_string(i));
    auto factory = plainLabelFactory();
    auto* list = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(Gtk::StringList::create(names)), factory);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*list);
    Gtk::Window window;
    window.set_default_size(760, 620);
    window.set_child(*scroller);
    window.present();
    scrollWhole(state, window, *scroller);
    window.destroy();
}
BENCHMARK(BM_PlainListViewScrolledWhole)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
