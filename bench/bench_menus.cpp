// The menu of the app's own icon over 20 bars of 200 shortcuts (web pages
// and apps, a group of 10 and a divider every 50): building the rows from
// the store (every bar's file is read), turning them into tray rows, and
// both with each shortcut's picture from the icon renderer. Tray hosts draw
// the menu they hold, so the app builds it at start and after every change.
#include "Features/MenuBar/AppMenu.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Storage/JSONStore.hpp"
#include "Support/ManualExecutor.hpp"

#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace vellquin;
namespace fs = std::filesystem;

namespace {
using bench::Folder;
using bench::writeFile;

constexpr int barCount = 20;
constexpr int shortcutsPerBar = 200;

Shortcut shortcutAt(int i) {
    if (i % 2 == 0) {
        char address[64];
        std::snprintf(address, sizeof address, "https://site-%d.example/path", i);
        return Shortcut(ID<Shortcut>::make(), "Page " + std::to_string(i), Target::url(URLTarget{.url = *URL::parse(address)}),
                        IconOverride::symbol("globe"));
    }
    return Shortcut(ID<Shortcut>::make(), "Letters " + std::to_string(i), Target::app(AppTarget("org.example.app")),
                    IconOverride::emoji("Ab"));
}

Library libraryOf() {
    Library library;
    int made = 0;
    while (made < shortcutsPerBar) {
        if (made % 50 == 0) library.shortcuts.push_back(Shortcut::divider("Section"));
        if (made % 50 == 10) {
            std::vector<Shortcut> members;
            for (int j = 0; j < 10; ++j) members.push_back(shortcutAt(made++));
            library.shortcuts.emplace_back(ID<Shortcut>::make(), "Group", Target::group(GroupTarget(std::move(members))));
        } else {
            library.shortcuts.push_back(shortcutAt(made++));
        }
    }
    return library;
}

struct Fixture {
    Folder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    IconRenderer icons;

    Fixture() {
        std::vector<Bar> bars;
        for (int i = 0; i < barCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "library-%08x.json", i);
            Bar bar(ID<Bar>::make(), "Bar " + std::to_string(i), i == 0 ? "library.json" : name);
            writeFile(folder.path / bar.file, JSONStore<Library>::encode(libraryOf()));
            bars.push_back(std::move(bar));
        }
        writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex(bars, bars.front().id)));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
    }
};

void BM_AppMenuRows(benchmark::State& state) {
    Fixture fixture;
    std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, {}, {});
    for (auto _ : state) benchmark::DoNotOptimize(menu->build());
}
BENCHMARK(BM_AppMenuRows)->Unit(benchmark::kMillisecond);

void BM_AppMenuTrayRows(benchmark::State& state) {
    Fixture fixture;
    std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, {}, {});
    for (auto _ : state) benchmark::DoNotOptimize(ShortcutMenu::items(menu->build()));
}
BENCHMARK(BM_AppMenuTrayRows)->Unit(benchmark::kMillisecond);

void BM_AppMenuTrayRowsWithPictures(benchmark::State& state) {
    Fixture fixture;
    std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, GroupMenuBuilder::picture(fixture.icons), {});
    for (auto _ : state) benchmark::DoNotOptimize(ShortcutMenu::items(menu->build()));
}
BENCHMARK(BM_AppMenuTrayRowsWithPictures)->Unit(benchmark::kMillisecond);

} // namespace
