// What a page's scripts make of the page script's messages, and when forced
// dark inverts a page, without a view.
#include "Features/Browser/PageScripts.hpp"

#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

// Stands in for the page by holding the values the scripts read and write through their port. The
// port's lambdas capture this, so an instance must stay where it was built and not be copied or
// moved. Members are destroyed in reverse order, so scripts is released before the executor and
// the values it refers to.
struct ScriptsPage {
    bool forcedDark = false;
    std::optional<CSSColor> color;
    std::vector<URL> portLinks;
    ManualExecutor executor;
    std::shared_ptr<PageScripts> scripts;

    ScriptsPage() {
        scripts = std::make_shared<PageScripts>(
            nullptr, executor, PageScripts::Port{.hasContent = [] { return false; },
                                       .ended = [] { return false; },
                                       .forcedDark = [this] { return forcedDark; },
                                       .themeColor = [this] { return color; },
                                       .setThemeColor = [this](const std::optional<CSSColor> &value) { color = value; },
                                       .refusedPortLink = [this](const URL &address) { portLinks.push_back(address); }});
        scripts->start(scripts);
    }
};

} // namespace

TEST(PageScriptsTest, OnlyWebLinksAreHoveredAndAnyLinkIsTheMenus) {
    using Text = std::optional<std::string>;
    struct Row {
        const char *name;
        Text kind;
        Text href;
        Text hovered;
        std::optional<URL> menuLink;
    };
    const std::string web = "https://a.example/next";
    const std::optional<URL> earlier = URL::parse("https://c.example/");
    // Each row starts with web hovered and earlier as the menu's link, so an unchanged value shows
    // up as web or earlier. A hover message touches only the hovered link, and clears it for a
    // mail or script address. A menu message touches only the menu's link, accepts mailto, and
    // clears it when there is no address.
    const Row rows[] = {
        {"a web link under the mouse", "hover", web, web, earlier},
        {"a mail link is no page to preview", "hover", "mailto:me@a.example", std::nullopt, earlier},
        {"a script address neither", "hover", "javascript:alert(1)", std::nullopt, earlier},
        {"the mouse left the link", "hover", std::nullopt, std::nullopt, earlier},
        {"a secondary click on a mail link", "menu", "mailto:me@a.example", web, URL::parse("mailto:me@a.example")},
        {"a secondary click off any link", "menu", std::nullopt, web, std::nullopt},
        {"an unknown kind changes nothing", "press", "https://b.example/", web, earlier},
        {"no kind changes nothing", std::nullopt, "https://b.example/", web, earlier},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh page for each row keeps one row's messages from leaking into the next.
        ScriptsPage page;
        // What earlier messages left.
        page.scripts->received(std::string("hover"), web);
        page.scripts->received(std::string("menu"), earlier->text());
        page.scripts->received(row.kind, row.href);
        EXPECT_EQ(page.scripts->hoveredLink(), row.hovered);
        EXPECT_EQ(page.scripts->menuLink(), row.menuLink);
        EXPECT_EQ(page.portLinks, std::vector<URL>{});
    }

    // A click on a link to a port of its own goes to the page, which tells
    // whether the engine refused it; one that is no address goes nowhere.
    ScriptsPage page;
    page.scripts->received(std::string("portLink"), std::string("http://127.0.0.1:9/"));
    // The bracket is never closed, so this text does not parse as an address, and only the first
    // link is recorded.
    page.scripts->received(std::string("portLink"), std::string("http://[::1"));
    EXPECT_EQ(page.portLinks, std::vector<URL>{*URL::parse("http://127.0.0.1:9/")});
}

// updateForcedDark() weighs the option against the page's colour and is the step that turns the
// inversion on or off; the fields set here have no effect until it runs.
TEST(PageScriptsTest, ForcedDarkInvertsAPageUntilAColourSaysItIsDark) {
    const CSSColor white(1, 1, 1, 1);
    const CSSColor night(0.05, 0.05, 0.1, 1);
    struct Row {
        const char *name;
        bool forcedDark;
        std::optional<CSSColor> color;
        bool inverted;
    };
    // An unknown colour is treated like a light one, so the page is inverted until proven dark.
    // The night colour, with no channel above 0.1, counts as dark already, and inverting it would
    // make the page light. Without the option, no inversion happens.
    const Row rows[] = {
        {"forced dark, no colour known", true, std::nullopt, true},
        {"forced dark on a light page", true, white, true},
        {"forced dark on a dark page", true, night, false},
        {"no forced dark", false, white, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptsPage page;
        page.forcedDark = row.forcedDark;
        page.color = row.color;
        page.scripts->updateForcedDark();
        EXPECT_EQ(page.scripts->isInverted(), row.inverted);
    }

    // A new document carries no dark style: the next update puts it back.
    ScriptsPage page;
    page.forcedDark = true;
    page.scripts->updateForcedDark();
    // This drops only the record of the style. The option stays on, which is why the following
    // update inverts again without any other change.
    page.scripts->forgetInvertedStyle();
    EXPECT_FALSE(page.scripts->isInverted());
    page.scripts->updateForcedDark();
    EXPECT_TRUE(page.scripts->isInverted());
    // The option going away takes the style off.
    page.forcedDark = false;
    // The page was inverted a moment ago, so this covers removal, whereas the table's row without
    // forced dark starts from a page that never had the style.
    page.scripts->updateForcedDark();
    EXPECT_FALSE(page.scripts->isInverted());
}
