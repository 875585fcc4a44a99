// The decision time-out's timer: a timerfd on the boot clock (which counts
// time asleep), fired once on the main loop and then closed.
#include "Features/AssistantLink/BootTimer.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vellquin::testing {
namespace {

// The clock ids of this process's timerfds, from /proc/self/fdinfo.
std::vector<int> timerClocks() {
    std::vector<int> clocks;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("clockid:", 0) == 0) clocks.push_back(std::stoi(line.substr(8)));
        }
    }
    return clocks;
}

TEST(BootTimer, FiresOnceOnTheMainLoopOnTheBootClock) {
    const std::size_t before = timerClocks().size();
    int fired = 0;
    ASSERT_TRUE(BootTimer::after(std::chrono::milliseconds(1), [&] { ++fired; }));
    const std::vector<int> clocks = timerClocks();
    ASSERT_EQ(clocks.size(), before + 1);
    EXPECT_EQ(clocks.back(), CLOCK_BOOTTIME);

    EXPECT_TRUE(iterateUntil([&] { return fired == 1; }));
    // A timer still ready would fire again before any idle work ran.
    EXPECT_TRUE(untilIdle());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timerClocks().size(), before);
}

TEST(BootTimer, AZeroDelayStillFires) {
    bool fired = false;
    ASSERT_TRUE(BootTimer::after(Duration::zero(), [&] { fired = true; }));
    EXPECT_TRUE(iterateUntil([&] { return fired; }));
}

} // namespace
} // namespace vellquin::testing
