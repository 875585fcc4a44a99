// The icon picker: opened in a window on the Emoji tab (a stored emoji) up
// to its first painted frame, the grid over all 1,213 emoji; and one
// keystroke of the symbol search over a catalogue of 7,000 names, some fifty
// times the built-in one. Run under xvfb-run: the picker is GTK widgets.
#include "Features/Editor/IconPickerView.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Library/IconCatalog.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "UI/SymbolRegistry.hpp"

#include "BenchDisplay.hpp"
#include "BenchLoop.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

using namespace vellquin;

namespace {

// Opens a picker over a shortcut with the icon in a window of its own until
// its second frame (the first lays the window out), then closes it.
void openToFirstPaint(benchmark::State& state, IconOverride icon, IconPickerView::Tab expected) {
    if (!bench::displayReady(state)) return;
    IconRenderer icons;
    MainLoopExecutor executor;
    Shortcut shortcut(ID<Shortcut>::make(), "Rocket", Target::app(AppTarget("org.gnome.Calculator")));
    shortcut.icon = std::move(icon);
    ShortcutDraft draft(shortcut, false, &SymbolRegistry::contains);
    for (auto _ : state) {
        Gtk::Window window;
        auto* picker = Gtk::make_managed<IconPickerView>(draft, icons, executor);
        window.set_child(*picker);
        bool painted = false;
        int frames = 0;
        window.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            painted = ++frames >= 2;
            return !painted;
        });
        window.present();
        bench::waitOrEnd([&] { return painted; }, "the picker's second frame");
        if (picker->tab() != expected) state.SkipWithError("not on the expected tab");
        state.counters["cells"] = static_cast<double>(picker->emojiCellsMade() + picker->symbolCellsMade());
        window.destroy();
    }
}

void BM_OpenThePickerOnTheEmojiTabToFirstPaint(benchmark::State& state) {
    openToFirstPaint(state, IconOverride::emoji("🚀"), IconPickerView::Tab::emoji);
}
BENCHMARK(BM_OpenThePickerOnTheEmojiTabToFirstPaint)->Unit(benchmark::kMillisecond);

// The anchor: the same window on the Letter tab, which has no grid.
void BM_OpenThePickerOnTheLetterTabToFirstPaint(benchmark::State& state) {
    openToFirstPaint(state, IconOverride::emoji("AB"), IconPickerView::Tab::letter);
}
BENCHMARK(BM_OpenThePickerOnTheLetterTabToFirstPaint)->Unit(benchmark::kMillisecond);

// 7,000 made-up names in the catalogue's style.
std::vector<std::string> pickerFixtureNames() {
    static const char* const stems[] = {"star", "car", "house", "person", "cloud", "bolt", "heart", "folder",
                                        "doc", "tray", "globe", "bell", "flag", "gear", "lock", "key"};
    static const char* const tails[] = {"", ".fill", ".circle", ".circle.fill", ".square", ".slash", ".badge.plus"};
    std::vector<std::string> names;
    for (int i = 0; names.size() < 7000; ++i) {
        std::string name = stems[i % 16];
        name += std::to_string(i / 112);
        name += tails[(i / 16) % 7];
        names.push_back(std::move(name));
    }
    return names;
}

void BM_SymbolSearchKeystrokeOver7000Names(benchmark::State& state) {
    const std::vector<std::string> names = pickerFixtureNames();
    bool odd = false;
    std::size_t found = 0;
    for (auto _ : state) {
        auto matched = IconCatalog::matching(odd ? "star1" : "star", names);
        found = matched.size();
        benchmark::DoNotOptimize(matched);
        odd = !odd;
    }
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_SymbolSearchKeystrokeOver7000Names)->Unit(benchmark::kMicrosecond);

} // namespace
