#include "app/Platform/PlatformTestSupport.hpp"
#include "support/MainLoopWait.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

using namespace vellquin::testing;

namespace {

using Wait = bool (*)(const std::function<bool()>&, std::chrono::milliseconds);

struct Case {
    const char* name;
    Wait wait;
    int priority; // of the work waited for
};

std::string nameOf(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ASlowCheck : public ::testing::TestWithParam<Case> {};

} // namespace

// A check that takes longer than the wait's own wake-up (one that draws a
// window, say) still lets less urgent work run: GTK's drawing, a web
// engine's idle work, a widget's idle update.
TEST_P(ASlowCheck, StillLetsLessUrgentWorkRun) {
    const Case& c = GetParam();
    bool ran = false;
    const guint work = g_idle_add_full(
        c.priority,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &ran, nullptr);
    const bool held = c.wait(
        [&] {
            // What the check costs.
            g_usleep(30'000);
            return ran;
        },
        waitLimit);
    if (!ran) g_source_remove(work);
    EXPECT_TRUE(held);
}

INSTANTIATE_TEST_SUITE_P(
    TheWaits, ASlowCheck,
    ::testing::Values(Case{"RunUntilOnARedraw", &runUntil, G_PRIORITY_HIGH_IDLE + 20},
                      Case{"RunUntilOnIdleWork", &runUntil, G_PRIORITY_DEFAULT_IDLE},
                      Case{"RunUntilOnTheLeastUrgentWork", &runUntil, G_PRIORITY_LOW},
                      Case{"IterateUntilOnARedraw", &iterateUntil, G_PRIORITY_HIGH_IDLE + 20},
                      Case{"IterateUntilOnIdleWork", &iterateUntil, G_PRIORITY_DEFAULT_IDLE}),
    nameOf);
