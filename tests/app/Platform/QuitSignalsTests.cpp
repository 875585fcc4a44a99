// The signal watcher: a signal asks the main loop to quit, and the watcher's
// owner stops and joins its thread at once, whatever it was waiting for.

#include "Platform/QuitSignals.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

bool defaultAction(int number) {
    struct sigaction current {};
    ::sigaction(number, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

} // namespace

TEST(QuitSignalsTest, ASignalAsksTheMainLoopToQuitAndTheOwnerEndsTheWatch) {
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        bool quit = false;
        {
            QuitSignals watcher([&] { quit = true; });
            ASSERT_TRUE(watcher.watching());
            EXPECT_FALSE(defaultAction(number));
            ::raise(number);
            ASSERT_TRUE(iterateUntil([&] { return quit; }));
            // The watcher now waits for the quit to end the process; its
            // owner going ends that wait, or the process would end with it.
        }
        EXPECT_TRUE(defaultAction(number));
    }
}

TEST(QuitSignalsTest, OneWatcherAtATimeAndEachJoinsWithoutASignal) {
    QuitSignals first([] {});
    EXPECT_TRUE(first.watching());
    {
        QuitSignals second([] {});
        EXPECT_FALSE(second.watching());
    }
    EXPECT_FALSE(defaultAction(SIGTERM));
}
