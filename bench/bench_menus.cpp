// The menu of the app's own icon over 20 bars of 200 shortcuts and 30 bars
// of 2,000 (web pages and apps, a group of 10 and a divider every 50).
// Tray hosts draw the menu they hold, so the app builds it at start and
// after every change; a bar's submenu is made when it first opens. Figures:
// - what start costs (the bar rows as tray rows, with pictures on);
// - every submenu opened once, with the rows' pictures from a fresh cache
//   (the first opening of each bar), and opened again (unchanged bars give
//   the rows they made);
// - every submenu made without pictures, and with a PNG encoded for every
//   row (what each build of the whole menu cost when it was made at start
//   and again after every change), for comparison;
// - a web page's and a folder's context rows with the installed apps' icons
//   (browsers, open-with apps), once drawn.
// Run under xvfb-run: app icons come from GTK's icon theme.
#include "Features/MenuBar/AppMenu.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/MenuBar/MenuImages.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Features/MenuBar/MenuApps.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Storage/JSONStore.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace vellquin;
namespace fs = std::filesystem;

namespace {
using bench::Folder;
using bench::writeFile;

Shortcut shortcutAt(int i) {
    if (i % 2 == 0) {
        char address[64];
        std::snprintf(address, sizeof address, "https://site-%d.example/path", i % 40);
        return Shortcut(ID<Shortcut>::make(), "Page " + std::to_string(i), Target::url(URLTarget{.url = *URL::parse(address)}),
                        IconOverride::symbol("globe"));
    }
    return Shortcut(ID<Shortcut>::make(), "Letters " + std::to_string(i), Target::app(AppTarget("org.example.app")),
                    IconOverride::emoji(i % 4 == 1 ? "Ab" : "Cd"));
}

Library libraryOf(int shortcutsPerBar) {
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

    Fixture(int barCount, int shortcutsPerBar) {
        std::vector<Bar> bars;
        const std::string bytes = JSONStore<Library>::encode(libraryOf(shortcutsPerBar));
        for (int i = 0; i < barCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "library-%08x.json", i);
            Bar bar(ID<Bar>::make(), "Bar " + std::to_string(i), i == 0 ? "library.json" : name);
            writeFile(folder.path / bar.file, bytes);
            bars.push_back(std::move(bar));
        }
        writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex(bars, bars.front().id)));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
    }
};

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({20, 200})->Args({30, 2000})->Unit(benchmark::kMillisecond);
}

// Every bar's submenu made, as a host opening each would.
std::size_t openEveryBar(AppMenu& menu) {
    std::size_t rows = 0;
    for (const MenuRow& bar : menu.build()) {
        if (bar.fill) rows += bar.fill().size();
    }
    return rows;
}

void BM_AppMenuStart(benchmark::State& state) {
    Fixture fixture(int(state.range(0)), int(state.range(1)));
    MenuImages images(fixture.icons);
    std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, images.picture(), {});
    for (auto _ : state) benchmark::DoNotOptimize(menu->build());
}
BENCHMARK(BM_AppMenuStart)->Apply(sizes);

void BM_AppMenuEveryBarWithoutPictures(benchmark::State& state) {
    Fixture fixture(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, {}, {});
        benchmark::DoNotOptimize(openEveryBar(*menu));
    }
}
BENCHMARK(BM_AppMenuEveryBarWithoutPictures)->Apply(sizes);

void BM_AppMenuEveryBarPNGPerRow(benchmark::State& state) {
    Fixture fixture(int(state.range(0)), int(state.range(1)));
    GroupMenuBuilder::Picture picture = [&icons = fixture.icons](const Shortcut& shortcut) {
        return MenuImage(icons.menuPNG(icons.glyph(shortcut, 16), 16));
    };
    for (auto _ : state) {
        std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, picture, {});
        benchmark::DoNotOptimize(openEveryBar(*menu));
    }
}
BENCHMARK(BM_AppMenuEveryBarPNGPerRow)->Apply(sizes);

void BM_AppMenuEveryBarFirstOpening(benchmark::State& state) {
    Fixture fixture(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        MenuImages images(fixture.icons);
        std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, images.picture(), {});
        benchmark::DoNotOptimize(openEveryBar(*menu));
    }
}
BENCHMARK(BM_AppMenuEveryBarFirstOpening)->Apply(sizes);

void BM_AppMenuEveryBarOpenedAgain(benchmark::State& state) {
    Fixture fixture(int(state.range(0)), int(state.range(1)));
    MenuImages images(fixture.icons);
    std::shared_ptr<AppMenu> menu = AppMenu::make(*fixture.store, images.picture(), {});
    openEveryBar(*menu);
    for (auto _ : state) benchmark::DoNotOptimize(openEveryBar(*menu));
}
BENCHMARK(BM_AppMenuEveryBarOpenedAgain)->Apply(sizes);

void BM_ContextRowsWithAppIcons(benchmark::State& state) {
    // App icons are looked up in the display's icon theme.
    static const bool display = gtk_init_check();
    if (!display) {
        state.SkipWithError("no display");
        return;
    }
    IconRenderer icons;
    auto images = std::make_shared<MenuImages>(icons);
    Workspace workspace;
    auto apps = std::make_shared<ShortcutMenu::Apps>(MenuApps::make(images, BookmarkAccess({}), workspace));
    apps->symbol = [&icons](std::string_view name) { return MenuImages::symbol(icons, name); };

    Shortcut page(ID<Shortcut>::make(), "News", Target::url(URLTarget{.url = *URL::parse("https://news.example/")}));
    page.target.urlTarget()->openMode = OpenMode::system;
    ShortcutMenu::Context pageContext{.shortcut = page};
    pageContext.apps = apps;
    pageContext.browsing = page.target.urlTarget()->resolved(BrowsingDefaults::standard());
    pageContext.onOpen = [](OpenMode) {};
    pageContext.onChange = [](const ShortcutChange&) {};
    ShortcutMenu::Context folderContext{
        .shortcut = Shortcut(ID<Shortcut>::make(), "Home", Target::folder(FileTarget(Bookmark({}, g_get_home_dir()))))};
    folderContext.apps = apps;
    folderContext.onChange = [](const ShortcutChange&) {};
    folderContext.onOpenFile = [] {};

    std::size_t pictured = 0;
    for (auto _ : state) {
        pictured = 0;
        for (const auto* context : {&pageContext, &folderContext}) {
            // As a tray host sees them: sections spread into their menu.
            for (const MenuRow& item : flatSections(ShortcutMenu::rows(*context))) {
                pictured += item.image.empty() ? 0 : 1;
                for (const MenuRow& child : item.children) pictured += child.image.empty() ? 0 : 1;
            }
        }
    }
    state.counters["pictured rows"] = double(pictured);
}
BENCHMARK(BM_ContextRowsWithAppIcons)->Unit(benchmark::kMicrosecond);

} // namespace

