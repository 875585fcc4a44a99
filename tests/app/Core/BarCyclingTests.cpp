/*
 * Steps from the showing bar to another one and compares the id that comes back with the bar
 * expected at the wrapped index. Each table row takes the first few of four bars, so one loop
 * covers several list lengths; a lone bar has no other to go to and gives no target. Two calls
 * after the table cover a missing active id and an unknown one.
 */
#include "Core/BarCycling.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vellquin;

namespace {

TEST(BarCyclingTest, StepsWrapAroundBothEnds) {
    std::vector<Bar> bars;
    for (const char* name : {"A", "B", "C", "D"}) bars.push_back(Bar(ID<Bar>(), name, "library.json"));
    auto ids = [&](std::size_t count) { return std::vector<Bar>(bars.begin(), bars.begin() + count); };
    struct Row {
        const char* name;
        std::size_t count;
        std::size_t showing;
        long step;
        std::optional<std::size_t> expected;
    };
    const Row rows[] = {
        {"one bar", 1, 0, 1, std::nullopt},
        {"last to first", 3, 2, 1, 0},
        {"first to last", 3, 0, -1, 2},
        {"two bars forwards", 2, 0, 1, 1},
        {"two bars backwards", 2, 0, -1, 1},
        {"two steps of four", 4, 2, 2, 0},
        {"more steps than bars", 3, 0, -7, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Bar> list = ids(row.count);
        // Steps may exceed the list: from index 0 of 3 bars, -7 must land on 2. In C++ -7 % 3 is
        // -1, so a plain remainder is not yet a valid index.
        auto target = BarCycling::target(list, list[row.showing].id, row.step);
        if (row.expected) {
            EXPECT_EQ(target, list[*row.expected].id);
        } else {
            EXPECT_EQ(target, std::nullopt);
        }
    }
    EXPECT_EQ(BarCycling::target(bars, std::nullopt, 1), std::nullopt);
    EXPECT_EQ(BarCycling::target(bars, ID<Bar>(), 1), std::nullopt) << "an active id that names no bar";
}

} // namespace
