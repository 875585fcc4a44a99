// Where the introduction panel stands for the own icon's point, in a fixed
// work area under a panel along the top (y 0 to 27) and one along the
// bottom.
#include "Features/Welcome/WelcomePlacement.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

using Point = X11Placement::Point;

TEST(WelcomePlacementTest, HangsUnderTheIconInsideTheWorkArea) {
    const X11Placement::Rect belowTopPanel{0, 27, 1920, 1053};
    const X11Placement::Rect aboveBottomPanel{0, 0, 1920, 1053};
    struct Row {
        const char* name;
        std::optional<Point> icon;
        int width;
        int height;
        X11Placement::Rect area;
        Point origin;
    };
    const Row rows[] = {
        {"centred, 6 below the point", Point{1011, 13}, 340, 300, belowTopPanel, {841, 19}},
        {"20 from the right edge: the right margin wins", Point{1900, 13}, 340, 300, belowTopPanel, {1572, 19}},
        {"near the left edge", Point{30, 13}, 340, 300, belowTopPanel, {8, 19}},
        {"taller than the room below: the bottom stays 8 inside", Point{1011, 13}, 340, 1060, belowTopPanel,
         {841, 12}},
        {"a panel at the bottom: above the point", Point{1011, 1066}, 340, 300, aboveBottomPanel, {841, 760}},
        {"at the bottom, taller than the room above: the top stays 8 inside", Point{1011, 1066}, 340, 1100,
         aboveBottomPanel, {841, 8}},
        {"wider than the work area: the right margin wins", Point{100, 13}, 2000, 300, belowTopPanel, {-88, 19}},
        {"no point: the top right of the work area", std::nullopt, 340, 300, belowTopPanel, {1572, 35}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WelcomePlacement::origin(row.icon, row.width, row.height, row.area), row.origin);
    }
}

TEST(WelcomePlacementTest, WithNoIconPointItStandsByThePanelsTrayEnd) {
    using Edge = X11Panels::Edge;
    using Panels = std::vector<X11Panels::Panel>;
    const X11Panels::Panel top{Edge::top, {0, 0, 1920, 27}};
    const X11Panels::Panel bottom{Edge::bottom, {0, 1053, 1920, 27}};
    const X11Panels::Panel left{Edge::left, {0, 0, 48, 1080}};
    const X11Panels::Panel right{Edge::right, {1872, 0, 48, 1080}};
    struct Row {
        const char* name;
        Panels panels;
        std::optional<Point> point;
    };
    const Row rows[] = {
        {"no panel", {}, std::nullopt},
        {"along the top: its right end, under it", {top}, Point{1920, 27}},
        {"along the bottom: its right end, over it", {bottom}, Point{1920, 1053}},
        {"top and bottom: the top one", {bottom, top}, Point{1920, 27}},
        {"on the right: its lower end, left of it", {left, right}, Point{1872, 1080}},
        {"on the left: its lower end, right of it", {left}, Point{48, 1080}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WelcomePlacement::trayPoint(row.panels), row.point);
    }
    // Under a top panel and over a bottom one, at the right margin.
    EXPECT_EQ(WelcomePlacement::origin(WelcomePlacement::trayPoint({top}), 340, 300, {0, 27, 1920, 1053}),
              (Point{1572, 33}));
    EXPECT_EQ(WelcomePlacement::origin(WelcomePlacement::trayPoint({bottom}), 340, 300, {0, 0, 1920, 1053}),
              (Point{1572, 747}));
}

} // namespace

namespace {

TEST(WelcomePlacementTest, StandsByTheTraysOwnWindow) {
    const X11Placement::Rect area{0, 27, 1920, 1026};
    EXPECT_EQ(WelcomePlacement::byTray({1700, 0, 80, 27}, area), (Point{1740, 27}));
    EXPECT_EQ(WelcomePlacement::byTray({1700, 1053, 80, 27}, area), (Point{1740, 1053}));
    EXPECT_EQ(WelcomePlacement::byTray({0, 600, 48, 200}, area), (Point{24, 600}));
}

TEST(WelcomePlacementTest, KeepsClearOfTheManager) {
    const X11Placement::Rect area{0, 27, 1920, 1053};
    struct Row {
        const char* name;
        Point origin;
        X11Placement::Rect manager;
        Point placed;
    };
    // The panel is 340 × 300 in every row.
    const Row rows[] = {
        {"not covering it: unmoved", {1572, 35}, {200, 200, 900, 700}, {1572, 35}},
        {"over its right end: right of it", {1000, 35}, {200, 30, 900, 700}, {1106, 35}},
        {"over its left end: left of it", {300, 35}, {400, 30, 900, 700}, {54, 35}},
        {"as wide as the screen: below it", {1572, 35}, {0, 27, 1920, 600}, {1572, 633}},
        {"as tall as the screen, room on neither side: past its sidebar", {1572, 35}, {100, 27, 1800, 1053},
         {386, 35}},
        {"filling the work area: past its sidebar", {1572, 35}, {0, 27, 1920, 1053}, {286, 35}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WelcomePlacement::clearOf(row.origin, 340, 300, row.manager, area), row.placed);
    }
}

// Where the panel finds no spot clear of the Manager, the Manager makes room
// beside the panel: the form it was sent to fill in stays whole in sight.
TEST(WelcomePlacementTest, TheManagerMakesRoomBesideThePanelWhereThePanelHasNone) {
    using Rect = X11Placement::Rect;
    // A 1280 × 800 screen under a 28-high top panel; the panel 340 × 300
    // under the tray at the right end.
    const Rect area{0, 28, 1280, 772};
    const Point panel{932, 36};
    struct Row {
        const char* name;
        Rect manager;
        int minimumWidth;
        std::optional<Point> spot;
        std::optional<Rect> moved;
    };
    const Row rows[] = {
        {"centred, 980 wide: to the left edge, narrowed to the room", {150, 118, 980, 620}, 820, std::nullopt,
         Rect{8, 118, 918, 620}},
        {"narrow enough: moved, not narrowed", {300, 100, 800, 620}, 600, std::nullopt, Rect{126, 100, 800, 620}},
        {"room on its left: the panel goes there, the window stays", {400, 100, 700, 620}, 600, Point{54, 36},
         Rect{226, 100, 700, 620}},
        {"clear already: nothing moves", {8, 100, 900, 620}, 820, panel, std::nullopt},
        {"its minimum wider than the room: nothing", {150, 118, 980, 620}, 1000, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WelcomePlacement::clearSpot(panel, 340, 300, row.manager, area), row.spot);
        const std::optional<Rect> moved = WelcomePlacement::windowBeside(panel, 340, 300, row.manager, row.minimumWidth, area);
        EXPECT_EQ(moved, row.moved);
        if (moved) {
            EXPECT_EQ(WelcomePlacement::clearSpot(panel, 340, 300, *moved, area), std::optional(panel)) << "clear of it";
        }
    }
    // The panel at the left end of the screen: the Manager goes right of it.
    EXPECT_EQ(WelcomePlacement::windowBeside({8, 36}, 340, 300, {150, 118, 980, 620}, 820, area),
              (Rect{354, 118, 918, 620}));
}

// A window the person moved stays where they put it: the panel finds room
// beside it wherever it stands, and where there is none it covers as
// little of it as it can.
TEST(WelcomePlacementTest, AWindowThePersonPlacedKeepsItsPlace) {
    using Rect = X11Placement::Rect;
    const Rect area{0, 28, 1280, 772};
    const Point panel{932, 36};
    struct Row {
        const char* name;
        Rect window;
        std::optional<Point> spot;
        Point least;
    };
    const Row rows[] = {
        // Its frame dragged right and down, room on its left.
        {"room on its left", {360, 120, 900, 620}, Point{14, 36}, Point{14, 36}},
        // Moved to the left end, room on its right.
        {"room on its right", {8, 200, 700, 560}, Point{932, 36}, Point{932, 36}},
        // Under the panel, 918 wide: no room anywhere; over its left edge,
        // at the top, the least of it covered (43 by 215 points).
        {"no room: over its left edge", {305, 121, 918, 648}, std::nullopt, Point{8, 36}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WelcomePlacement::clearSpot(panel, 340, 300, row.window, area), row.spot);
        EXPECT_EQ(WelcomePlacement::leastCovering(panel, 340, 300, row.window, area), row.least);
    }
    // Clear of it already: where it is.
    EXPECT_EQ(WelcomePlacement::leastCovering(panel, 340, 300, {8, 100, 900, 620}, area), panel);
}

} // namespace
