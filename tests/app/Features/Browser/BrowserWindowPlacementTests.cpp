// Where browser windows go: size limits, the centre and the cascade, the
// run's memory of places, and a popup over its opener.
#include "Features/Browser/BrowserWindowPlacement.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using Point = BrowserWindowPlacement::Point;
using Rect = BrowserWindowPlacement::Rect;

TEST(BrowserWindowPlacementTest, SizesStayBetweenTheWindowMinimumAndUnbounded) {
    struct Row {
        const char* name;
        ContentSize given;
        ContentSize clamped;
    };
    const Row rows[] = {
        {"both sides too small", {200, 100}, {380, 300}},
        {"one side too small", {800, 120}, {800, 300}},
        {"inside the limits", {1200, 800}, {1200, 800}},
        {"past unbounded", {250000, 900}, {100000, 900}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserWindowPlacement::clamped(row.given), row.clamped);
    }
}

TEST(BrowserWindowPlacementTest, APopupTakesTheAskedSizeElseTheDefaultAndSitsOverItsOpener) {
    struct Row {
        const char* name;
        std::optional<ContentSize> requested;
        ContentSize size;
    };
    const Row rows[] = {
        {"no size asked", std::nullopt, {520, 680}},
        {"a small size", ContentSize{300, 200}, {380, 300}},
        {"a large size", ContentSize{900, 700}, {900, 700}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserWindowPlacement::popupSize(row.requested), row.size);
    }
    // Over the opener's middle, 24 right and 24 down.
    EXPECT_EQ(BrowserWindowPlacement::popupTopLeft(Rect{100, 50, 1200, 846}, 520, 726), (Point{464, 134}));
    // A popup larger than its opener still centres on it.
    EXPECT_EQ(BrowserWindowPlacement::popupTopLeft(Rect{0, 0, 400, 300}, 600, 500), (Point{-76, -76}));
}

TEST(BrowserWindowPlacementTest, TheFirstWindowIsCentredLaterOnesCascadeAndAClosedOneComesBackToItsPlace) {
    const Rect area{0, 30, 1920, 1050};
    BrowserWindowPlacement places;
    const ID<Shortcut> first = ID<Shortcut>::make();
    const ID<Shortcut> second = ID<Shortcut>::make();
    const ID<Shortcut> third = ID<Shortcut>::make();

    EXPECT_EQ(places.next(first, 1200, 846, area), (Point{360, 132}));
    EXPECT_EQ(places.next(second, 1200, 846, area), (Point{384, 156}));
    // The second closes where the person moved it and opens there again,
    // leaving the cascade where it was.
    places.remember(second, Point{10, 40});
    EXPECT_EQ(places.next(second, 1200, 846, area), (Point{10, 40}));
    EXPECT_EQ(places.next(third, 1200, 846, area), (Point{408, 180}));

    // A new run remembers nothing and starts from the centre.
    BrowserWindowPlacement relaunched;
    EXPECT_EQ(relaunched.next(second, 1200, 846, area), (Point{360, 132}));
}

TEST(BrowserWindowPlacementTest, ACascadeThatWouldLeaveTheWorkAreaStartsAgainAtItsCorner) {
    const Rect area{0, 30, 1000, 800};
    BrowserWindowPlacement places;
    // Centred: 100, 70; then 124, 94 still fits; then 148, 118 would
    // reach past the bottom (118 + 720 > 830).
    EXPECT_EQ(places.next(ID<Shortcut>::make(), 800, 720, area), (Point{100, 70}));
    EXPECT_EQ(places.next(ID<Shortcut>::make(), 800, 720, area), (Point{124, 94}));
    EXPECT_EQ(places.next(ID<Shortcut>::make(), 800, 720, area), (Point{0, 30}));
    EXPECT_EQ(places.next(ID<Shortcut>::make(), 800, 720, area), (Point{24, 54}));
    // A window larger than the area sits at its corner.
    BrowserWindowPlacement large;
    EXPECT_EQ(large.next(ID<Shortcut>::make(), 1400, 900, area), (Point{0, 30}));
}
