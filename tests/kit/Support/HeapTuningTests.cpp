// Giving freed memory back after large work: once, a quiet moment after
// the last ask, on the executor's clock, and never once its owner is gone.
#include "Support/HeapTuning.hpp"

#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace vellquin::testing {
namespace {

using namespace std::chrono_literals;
using HeapTuning::ReleaseAfterWork;

TEST(ReleaseAfterWork, ABurstOfAsksReleasesOnceAQuietMomentAfterTheLast) {
    ManualExecutor executor;
    int releases = 0;
    ReleaseAfterWork release(executor, [&] { ++releases; });
    EXPECT_EQ(ReleaseAfterWork::quietDelay, 1s);

    release.soon();
    executor.advance(ReleaseAfterWork::quietDelay / 2);
    release.soon();
    executor.advance(ReleaseAfterWork::quietDelay - 1ms);
    EXPECT_EQ(releases, 0);
    executor.advance(1ms);
    EXPECT_EQ(releases, 1);
    executor.advance(ReleaseAfterWork::quietDelay * 10);
    EXPECT_EQ(releases, 1);

    // Asks from other threads, as the socket's connections make them.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { release.soon(); });
    for (std::thread& thread : threads) thread.join();
    executor.advance(ReleaseAfterWork::quietDelay);
    EXPECT_EQ(releases, 2);
}

TEST(ReleaseAfterWork, NothingIsReleasedOnceItsOwnerIsGone) {
    ManualExecutor executor;
    int releases = 0;
    auto release = std::make_unique<ReleaseAfterWork>(executor, [&] { ++releases; });
    release->soon();
    release.reset();
    executor.advance(ReleaseAfterWork::quietDelay * 2);
    EXPECT_EQ(releases, 0);
}

} // namespace
} // namespace vellquin::testing
