// Menu-row pictures shared by icon identity: which shortcuts are drawn
// alike, one drawing per identity, and a redraw after the appearance or the
// web-site icons changed.

#include "Features/MenuBar/MenuImages.hpp"

#include "kit/Library/TreeHelpers.hpp"

#include <cairomm/context.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vellquin::testing {
namespace {

// Each call makes a fresh id under the same name, so two pages differ in what they draw only by
// address and icon. The address must parse, as the result is dereferenced unchecked.
Shortcut page(const std::string& address, std::optional<IconOverride> icon = std::nullopt) {
    Shortcut shortcut(ID<Shortcut>::make(), "Page", Target::url(URLTarget{.url = *URL::parse(address)}), icon);
    return shortcut;
}

// Works on a copy that keeps the shortcut's id. Both fields are overwritten, so leaving out the
// opacity clears one set before.
Shortcut tinted(Shortcut shortcut, std::optional<IconTint> tint, std::optional<double> opacity = std::nullopt) {
    shortcut.iconTint = std::move(tint);
    shortcut.iconOpacity = opacity;
    return shortcut;
}

TEST(MenuImages, ShortcutsDrawnAlikeShareOneIdentity) {
    const Shortcut news = page("https://news.example/today");
    struct Case {
        const char* name;
        Shortcut a;
        Shortcut b;
        bool same;
    };
    // Each pair shows what counts towards an identity. For two news.example pages the path and
    // query do not. A known symbol or letters hide the target, so a web page and an app match;
    // "no.such.symbol" cannot be drawn, so the hosts a.example and b.example decide again and the
    // pair differs.
    const Case cases[] = {
        {"two pages of one site", news, page("https://news.example/sport?x=1"), true},
        {"pages of two sites", news, page("https://mail.example/"), false},
        {"a known symbol on any target", page("https://a.example/", IconOverride::symbol("globe")),
         Shortcut(ID<Shortcut>::make(), "App", Target::app(AppTarget("org.example.app")), IconOverride::symbol("globe")),
         true},
        {"an unknown symbol falls back to the target", page("https://a.example/", IconOverride::symbol("no.such.symbol")),
         page("https://b.example/", IconOverride::symbol("no.such.symbol")), false},
        {"letters on any target", page("https://a.example/", IconOverride::emoji("Ab")),
         page("mailto:me@example.com", IconOverride::emoji("Ab")), true},
        {"other letters", page("https://a.example/", IconOverride::emoji("Ab")),
         page("https://a.example/", IconOverride::emoji("Cd")), false},
        {"a tint", news, tinted(news, IconTint::colour("#ff0000")), false},
        {"two tints", tinted(news, IconTint::colour("#ff0000")), tinted(news, IconTint::colour("#00ff00")), false},
        {"an opacity", news, tinted(news, std::nullopt, 0.5), false},
        {"one app under two names", Shortcut(ID<Shortcut>::make(), "One", Target::app(AppTarget("org.example.app"))),
         Shortcut(ID<Shortcut>::make(), "Two", Target::app(AppTarget("org.example.app"))), true},
        {"two apps", appShortcut("One"), appShortcut("Two"), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Comparing the equality with `same` checks both directions: alike pairs must share an
        // identity, and different ones must not.
        EXPECT_EQ(MenuImages::identity(row.a) == MenuImages::identity(row.b), row.same);
    }
}

TEST(MenuImages, OneDrawingPerIdentityUntilTheAppearanceOrIconsChange) {
    int generation = 0;
    IconRenderer renderer;
    // The closure reads the local counter by reference, so the test can act out newly arrived
    // web-site icons by changing it.
    MenuImages images(renderer, [&generation] { return generation; });
    const Shortcut star = page("https://a.example/", IconOverride::symbol("star"));
    const MenuImage first = images.shortcut(star);
    ASSERT_FALSE(first.empty());
    // Another id and address but the same symbol: the very same bytes must come back, not just an
    // equal picture.
    EXPECT_EQ(images.shortcut(page("https://b.example/", IconOverride::symbol("star"))).sharedBytes(), first.sharedBytes());

    generation = 1;
    const MenuImage afterFetch = images.shortcut(star);
    // A new generation forces a new drawing, seen by its different bytes. Nothing about the star
    // changed, so the contents still compare equal on the next line.
    EXPECT_NE(afterFetch.sharedBytes(), first.sharedBytes());
    EXPECT_EQ(afterFetch, first);

    // Flips whatever appearance the renderer started with, so the test does not depend on the
    // default.
    renderer.setDarkAppearance(!renderer.isDarkAppearance());
    const MenuImage dark = images.shortcut(star);
    EXPECT_NE(dark.sharedBytes(), afterFetch.sharedBytes());
    // A template symbol is drawn in the other foreground.
    EXPECT_FALSE(dark == afterFetch);
}

TEST(MenuImages, PagesOfSitesWithoutAnIconShareTheGlobe) {
    // A plain red square serves as the one site icon, easy to tell from the globe.
    auto icon = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 16, 16);
    auto paint = Cairo::Context::create(icon);
    paint->set_source_rgb(0.8, 0.1, 0.1);
    paint->paint();
    // Cairo may hold drawing back, so the surface is flushed before other code reads its pixels.
    icon->flush();
    std::vector<std::string> asked;
    IconRenderer renderer(IconRenderer::Remote{
        .generation = [] { return 0; },
        .favicon =
            [&](const URL& page) {
                // Notes the host of each request, with an empty string for an address that has
                // none.
                asked.push_back(page.host().value_or(""));
                // Only icon.example has an icon. A null surface for other hosts means there is
                // none, which leads to the globe.
                return page.host() == "icon.example" ? icon : Cairo::RefPtr<Cairo::ImageSurface>();
            },
        .image = {},
        .failed = {},
    });
    MenuImages images(renderer);

    const MenuImage globe = images.shortcut(page("https://one.example/"));
    ASSERT_FALSE(globe.empty());
    // The hosts differ, but neither has an icon, so both rows use one set of bytes.
    EXPECT_EQ(images.shortcut(page("https://two.example/x")).sharedBytes(), globe.sharedBytes());
    // Draws the second page's glyph directly through the renderer at 16 and compares contents,
    // which shows that the shared picture is the one that page would get by itself.
    EXPECT_EQ(globe, MenuImage(renderer.menuPNG(renderer.glyph(page("https://two.example/x"), 16), 16)));
    // Asking for a shared picture still asks for the site's icon.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "two.example"), asked.end());

    const MenuImage own = images.shortcut(page("https://icon.example/"));
    // Once a site has its own icon, its pages leave the shared globe and share that icon among
    // themselves instead, whatever their path.
    EXPECT_FALSE(own == globe);
    EXPECT_EQ(images.shortcut(page("https://icon.example/other")).sharedBytes(), own.sharedBytes());
    // A tint is drawn apart from the plain globe.
    EXPECT_NE(images.shortcut(tinted(page("https://three.example/"), IconTint::colour("#ff0000"))).sharedBytes(),
              globe.sharedBytes());
}

} // namespace
} // namespace vellquin::testing
