// The signal watcher: a signal asks the main loop to quit, and the watcher's
// owner stops and joins its thread at once, whatever it was waiting for.

#include "Platform/QuitSignals.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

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

// One quit however many kinds of signal carry it (a session's scope sends
// SIGTERM and SIGHUP at once); only a kind that came already asks again.
TEST(QuitSignalsTest, AnotherKindOfSignalIsTheSameQuitAndTheSameKindAsksAgain) {
    using Take = QuitSignals::Requests::Take;
    struct Row {
        const char* name;
        std::vector<int> signals;
        std::vector<Take> taken;
    };
    const Row rows[] = {
        {"one SIGTERM", {SIGTERM}, {Take::quit}},
        {"SIGTERM then SIGHUP", {SIGTERM, SIGHUP}, {Take::quit, Take::same}},
        {"SIGHUP then SIGTERM", {SIGHUP, SIGTERM}, {Take::quit, Take::same}},
        {"SIGINT then SIGTERM then SIGHUP", {SIGINT, SIGTERM, SIGHUP}, {Take::quit, Take::same, Take::same}},
        {"Ctrl+C twice", {SIGINT, SIGINT}, {Take::quit, Take::again}},
        {"SIGTERM twice", {SIGTERM, SIGTERM}, {Take::quit, Take::again}},
        {"SIGTERM, SIGHUP, then SIGTERM again", {SIGTERM, SIGHUP, SIGTERM}, {Take::quit, Take::same, Take::again}},
        {"SIGTERM, SIGHUP, then SIGHUP again", {SIGTERM, SIGHUP, SIGHUP}, {Take::quit, Take::same, Take::again}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuitSignals::Requests requests;
        std::vector<Take> taken;
        for (int number : row.signals) taken.push_back(requests.take(number));
        EXPECT_EQ(taken, row.taken);
    }
}
