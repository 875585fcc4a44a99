// The more menu of a page's chrome for a web shortcut, with 12 browsers in
// the catalogue and 20 browsing accounts: each opening asks for the rows
// afresh, builds the menu and its actions, and shows it. Figures:
// - rows only: the shortcut's context rows (the anchor);
// - build: the rows turned into the menu the chrome draws;
// - open: a click's worth, from asking for the rows to the menu on screen
//   and closed again.
// Run under xvfb-run: the menu is a real popover in a window.
#include "Features/Browser/BrowserChromeMarks.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Library/BrowsingDefaults.hpp"

#include "BenchLoop.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

struct MoreMenuFixture {
    Shortcut shortcut{ID<Shortcut>::make(), "Mail", Target::url(URLTarget{.url = *URL::parse("https://mail.example/")})};
    ShortcutMenu::Context context{.shortcut = shortcut};

    MoreMenuFixture() {
        auto apps = std::make_shared<ShortcutMenu::Apps>();
        std::vector<ShortcutMenu::App> browsers;
        for (int index = 0; index < 12; ++index) {
            browsers.push_back({"org.example.browser" + std::to_string(index), "Browser " + std::to_string(index), {}});
        }
        apps->browsers = [browsers](std::size_t) { return browsers; };
        apps->browser = [browsers](const std::string& id) -> std::optional<ShortcutMenu::App> {
            for (const auto& browser : browsers)
                if (browser.desktopID == id) return browser;
            return std::nullopt;
        };
        apps->systemDefaultBrowser = [browsers] { return browsers.front(); };
        context.apps = apps;
        for (int index = 0; index < 20; ++index) context.sessions.emplace_back(ID<Session>::make(), "Account " + std::to_string(index));
        shortcut.target.urlTarget()->sessionID = context.sessions[7].id;
        context.shortcut = shortcut;
        context.browsing = shortcut.target.urlTarget()->resolved(BrowsingDefaults::standard());
        context.onOpen = [](OpenMode) {};
        context.onSize = [](ContentSize) {};
        context.onChange = [](const ShortcutChange&) {};
        context.onEdit = [] {};
    }
};

void BM_MoreMenuRowsOnly(benchmark::State& state) {
    MoreMenuFixture fixture;
    for (auto _ : state) benchmark::DoNotOptimize(ShortcutMenu::rows(fixture.context));
}

void BM_MoreMenuBuild(benchmark::State& state) {
    if (!bench::startGtk()) {
        state.SkipWithError("no display");
        return;
    }
    MoreMenuFixture fixture;
    for (auto _ : state) {
        BuiltMenu built = buildMenu(ShortcutMenu::menuRows(ShortcutMenu::rows(fixture.context)), "menu");
        benchmark::DoNotOptimize(built.menu->get_n_items());
    }
}

void BM_MoreMenuOpen(benchmark::State& state) {
    if (!bench::startGtk()) {
        state.SkipWithError("no display");
        return;
    }
    MoreMenuFixture fixture;
    auto window = std::make_unique<Gtk::Window>();
    auto* button = Gtk::make_managed<ChromeMenuButton>("ellipsis");
    button->rows = [&] { return ShortcutMenu::menuRows(ShortcutMenu::rows(fixture.context)); };
    window->set_child(*button);
    window->set_default_size(320, 200);
    window->present();
    bench::spinUntil([&] { return button->get_mapped(); }, std::chrono::seconds(5));
    for (auto _ : state) {
        button->popup();
        Gtk::Popover* popover = button->get_popover();
        if (!bench::spinUntil([&] { return popover && popover->get_mapped(); }, std::chrono::seconds(5))) {
            state.SkipWithError("the menu did not show");
            break;
        }
        button->popdown();
        bench::spinUntil([&] { return !popover->get_mapped(); }, std::chrono::seconds(5));
    }
    window->unset_child();
    window->destroy();
}

} // namespace

BENCHMARK(BM_MoreMenuRowsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoreMenuBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoreMenuOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
