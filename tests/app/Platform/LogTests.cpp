/*
 * Sends one error through each channel in a table while a capturing sink is set, then checks the
 * subsystem, category, level and text of the line that arrives.
 */
#include "Platform/Log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellquin;

TEST(AppLog, EachChannelWritesItsCategoryUnderTheApplicationId) {
    std::vector<Log::Line> lines;
    Log::setSink([&](const Log::Line& line) { lines.push_back(line); });
    struct Row {
        const char* category;
        const Logger& logger;
    };
    const Row rows[] = {
        {"app", Log::app()},
        {"statusItem", Log::statusItem()},
        {"updates", Log::updates()},
        {"browser", Log::browser()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category);
        // Emptied for each row, so the count below covers this channel's line alone.
        lines.clear();
        row.logger.error("could not read a.json: gone");
        // Stops here on any other count, since the checks below index lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].subsystem, "com.tessaloven.Vellquin");
        EXPECT_EQ(lines[0].category, row.category);
        EXPECT_EQ(lines[0].level, Logger::Level::error);
        EXPECT_EQ(lines[0].message, "could not read a.json: gone");
    }
    Log::setSink(nullptr);
}
