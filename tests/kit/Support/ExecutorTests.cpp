/*
 * Pins down the order, timing and dropping of tasks on an executor whose clock the test moves by
 * hand, and when an Observable notifies. Tasks are queued with post or postAfter; advance then
 * moves the clock and runs what comes due on the way, including tasks queued by other tasks. A
 * task can be tied to a Lifetime or its token, and is dropped once that owner has ended. The tests
 * never wait, so they can check exact times and counts.
 */
#include "support/ManualExecutor.hpp"
#include "Support/Observable.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vellquin;

TEST(ManualExecutor, RunsDelayedTasksInDueOrderAsTheClockMoves) {
    ManualExecutor executor;
    std::vector<std::string> ran;
    // Queued in the reverse of their due order, so the result shows that the due time decides.
    executor.postAfter(seconds(0.6), [&] { ran.push_back("check"); });
    executor.postAfter(seconds(0.4), [&] { ran.push_back("write"); });
    executor.post([&] { ran.push_back("now"); });

    executor.advance(seconds(0.39));
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    // Reaches 0.4 exactly: a task runs when the clock arrives at its due time, not only once it
    // has passed.
    executor.advance(seconds(0.01));
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "write"}));
    executor.advance(seconds(1));
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "write", "check"}));
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST(ManualExecutor, TasksDueTogetherRunInPostingOrder) {
    ManualExecutor executor;
    std::string order;
    executor.postAfter(seconds(1), [&] { order += "a"; });
    executor.postAfter(seconds(1), [&] { order += "b"; });
    executor.advance(seconds(1));
    EXPECT_EQ(order, "ab");
}

TEST(ManualExecutor, CancelledTasksNeverRun) {
    ManualExecutor executor;
    int runs = 0;
    Scheduled first = executor.postAfter(seconds(0.6), [&] { ++runs; });
    executor.advance(seconds(0.3));
    first.cancel();
    // A restart: the wait begins again.
    executor.postAfter(seconds(0.6), [&] { ++runs; });
    // The clock now stands at 0.7, past the 0.6 of the cancelled task. The new one is due at 0.3 +
    // 0.6 = 0.9, which the last step reaches.
    executor.advance(seconds(0.4));
    EXPECT_EQ(runs, 0);
    executor.advance(seconds(0.2));
    EXPECT_EQ(runs, 1);
}

TEST(ManualExecutor, TasksPostedByTasksRunWhenDue) {
    ManualExecutor executor;
    std::vector<double> times;
    auto start = executor.now();
    auto stamp = [&] { times.push_back(std::chrono::duration<double>(executor.now() - start).count()); };
    executor.postAfter(seconds(1), [&] {
        stamp();
        executor.postAfter(seconds(1), stamp);
        executor.post(stamp);
    });
    executor.advance(seconds(5));
    // While a task runs, the clock shows its due time and not the end of the advance. The
    // immediate task therefore runs at 1, and the delayed one at 1 + 1 = 2.
    EXPECT_EQ(times, (std::vector<double>{1, 1, 2}));
}

TEST(ManualExecutor, TasksWhoseOwnerIsGoneWhenDueAreDroppedUnrun) {
    ManualExecutor executor;
    std::vector<std::string> ran;
    auto stays = std::make_unique<Lifetime>();
    auto goes = std::make_unique<Lifetime>();
    // The queued closure holds a second reference, so the use count shows when the closure is
    // destroyed.
    auto held = std::make_shared<int>(0);
    executor.post(*goes, [&ran, held] { ran.push_back("gone now"); });
    executor.postAfter(*goes, seconds(2), [&] { ran.push_back("gone later"); });
    executor.postAfter(*stays, seconds(1), [&] { ran.push_back("stays"); });
    executor.postAfter(*stays, seconds(3), [&] { ran.push_back("stays last"); });
    // A token taken before the owner went speaks for it too.
    Lifetime::Token token = goes->token();
    executor.postAfter(token, seconds(1), [&] { ran.push_back("token"); });
    EXPECT_TRUE(token.alive());

    goes.reset();
    EXPECT_FALSE(token.alive());
    // Three of the five tasks belonged to the ended owner, the one queued through the token
    // included. They stop counting at once, before the executor runs again.
    EXPECT_EQ(executor.pendingCount(), 2u);
    EXPECT_EQ(executor.runPending(), 0u);
    // The dropped task let go of what it held.
    EXPECT_EQ(held.use_count(), 1);
    executor.advance(seconds(5));
    EXPECT_EQ(ran, (std::vector<std::string>{"stays", "stays last"}));
}

TEST(ManualExecutor, AnOwnerEndedEarlyStopsItsWorkBeforeItsDestructorIsDone) {
    ManualExecutor executor;
    int runs = 0;
    Lifetime life;
    executor.postAfter(life, seconds(1), [&] { ++runs; });
    // The Lifetime object still exists when the clock moves, so end() alone has to stop the task.
    life.end();
    executor.advance(seconds(1));
    EXPECT_EQ(runs, 0);
}

TEST(Observable, EqualValuesDoNotNotifyButInPlaceChangesAlways) {
    Observable<std::vector<int>> list{std::vector<int>{1}};
    int notified = 0;
    list.changed().connect([&] { ++notified; });
    EXPECT_FALSE(list.set({1}));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(list.set({1, 2}));
    EXPECT_EQ(notified, 1);
    // update cannot tell whether the function changed anything, so it notifies even for this empty
    // one, whereas set compares first and returns whether the value differed.
    list.update([](std::vector<int>&) {});
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(list.value(), (std::vector<int>{1, 2}));
}
