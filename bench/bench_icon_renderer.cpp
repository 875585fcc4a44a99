// Shortcut images: 1,000 shortcuts of mixed icons (symbols plain and
// tinted, letters, web pages with and without a site icon, groups,
// dividers, links into apps) drawn by a fresh renderer (cold) and again by
// one that holds them (warm), and turned into tray pixmaps and menu PNGs.
// Needs a display: bench/run starts it under xvfb-run.
#include "Features/Icons/IconColour.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Library/IconCatalog.hpp"

#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <gtk/gtk.h>

using namespace vellquin;

namespace {

// The address must be one URL::parse accepts, since its result is dereferenced at once. Leaving
// out icon and tint gives a shortcut with no override, whose image has to come from its target.
Shortcut page(const std::string& address, std::optional<IconOverride> icon = std::nullopt,
              std::optional<IconTint> tint = std::nullopt) {
    return Shortcut(ID<Shortcut>::make(), "Page", Target::url(URLTarget{.url = *URL::parse(address)}),
                    std::move(icon), std::move(tint));
}

std::vector<Shortcut> scene() {
    const auto& names = IconCatalog::allNames();
    const auto& swatches = IconColour::swatches();
    std::vector<Shortcut> shortcuts;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        // The remainder wraps the index, so the catalogue may hold fewer than 1,000 names; a name
        // then simply comes round again.
        const std::string& symbol = names[std::size_t(i) % names.size()];
        switch (i % 8) {
        case 0: shortcuts.push_back(page("https://example.org/" + n, IconOverride::symbol(symbol))); break;
        case 1:
            shortcuts.push_back(page("https://example.org/" + n, IconOverride::symbol(symbol),
                                     IconTint::colour(swatches[std::size_t(i) % swatches.size()].hex)));
            break;
        case 2:
            shortcuts.push_back(page("https://example.org/" + n, IconOverride::emoji("AB"),
                                     IconTint::colour(swatches[0].hex)));
            break;
        // Each of these has a host of its own, for which remote() has no icon. The next case keeps
        // one host, icons.example.org, and varies only the path, and remote() answers those with
        // an image.
        case 3: shortcuts.push_back(page("https://site" + n + ".example.org/")); break;
        case 4: shortcuts.push_back(page("https://icons.example.org/" + n)); break;
        case 5: shortcuts.emplace_back(ID<Shortcut>::make(), "Group", Target::group(GroupTarget{})); break;
        case 6: shortcuts.push_back(Shortcut::divider("")); break;
        // The number is part of the scheme, as in vellquin-bench-7:open, so each link has a
        // different scheme and no host.
        case 7: shortcuts.push_back(page("vellquin-bench-" + n + ":open")); break;
        }
    }
    return shortcuts;
}

// Half the web pages have a site icon already.
IconRenderer::Remote remote() {
    // Painted once, on the first call, and shared by every renderer after that. Being static, it
    // can be used in the lambda below without a capture.
    static auto icon = [] {
        auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 64, 64);
        auto cr = Cairo::Context::create(surface);
        cr->set_source_rgb(0.2, 0.4, 0.8);
        cr->paint();
        return surface;
    }();
    // The callbacks are matched by position, so their order must stay that of Remote. Only the
    // second ever hands back an image.
    return {[] { return 0; },
            [](const URL& page) {
                // rfind with position 0 tests for a prefix: icons.example.org matches,
                // site3.example.org does not. The host is checked first because a link such as
                // vellquin-bench-7:open has none.
                return page.host() && page.host()->rfind("icons.", 0) == 0 ? icon : Cairo::RefPtr<Cairo::ImageSurface>();
            },
            [](const URL&) { return Cairo::RefPtr<Cairo::ImageSurface>(); },
            [](const URL&) { return false; }};
}

bool ready() {
    // gtk_init_check returns false without a display, where gtk_init would end the program, so the
    // benchmarks can be skipped with a message.
    static const bool ok = gtk_init_check();
    return ok;
}

void BM_RenderCold(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no display");
    const auto shortcuts = scene();
    for (auto _ : state) {
        // Made inside the loop so that no image survives from the previous pass; its construction
        // and destruction are therefore timed too.
        IconRenderer renderer(remote());
        for (const auto& s : shortcuts) benchmark::DoNotOptimize(renderer.glyph(s, 18));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(shortcuts.size()));
}
BENCHMARK(BM_RenderCold)->Unit(benchmark::kMillisecond);

void BM_RenderWarm(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no display");
    const auto shortcuts = scene();
    IconRenderer renderer(remote());
    // Untimed first pass that fills the renderer. It must use the same shortcuts and the same
    // size, 18, as the timed loop.
    for (const auto& s : shortcuts) renderer.glyph(s, 18);
    for (auto _ : state) {
        for (const auto& s : shortcuts) benchmark::DoNotOptimize(renderer.glyph(s, 18));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(shortcuts.size()));
}
BENCHMARK(BM_RenderWarm)->Unit(benchmark::kMicrosecond);

void BM_TrayPixmaps(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no display");
    const auto shortcuts = scene();
    IconRenderer renderer(remote());
    std::vector<IconRenderer::Glyph> glyphs;
    // The glyphs are drawn before the loop, which leaves only the conversion to pixmaps in the
    // timing.
    for (const auto& s : shortcuts) glyphs.push_back(renderer.glyph(s, 18));
    for (auto _ : state) {
        for (const auto& glyph : glyphs) benchmark::DoNotOptimize(renderer.pixmap(glyph, 22));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(glyphs.size()));
}
BENCHMARK(BM_TrayPixmaps)->Unit(benchmark::kMillisecond);

void BM_MenuPNGs(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("no display");
    const auto shortcuts = scene();
    IconRenderer renderer(remote());
    std::vector<IconRenderer::Glyph> glyphs;
    // Drawn at 16 here, not 18 as in the other benchmarks, and again outside the timing.
    for (const auto& s : shortcuts) glyphs.push_back(renderer.glyph(s, 16));
    for (auto _ : state) {
        for (const auto& glyph : glyphs) benchmark::DoNotOptimize(renderer.menuPNG(glyph));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(glyphs.size()));
}
BENCHMARK(BM_MenuPNGs)->Unit(benchmark::kMillisecond);

} // namespace
