#include "Support/ManualExecutor.hpp"
#include "Support/Observable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellquin;

TEST(ManualExecutor, RunsDelayedTasksInDueOrderAsTheClockMoves) {
    ManualExecutor executor;
    std::vector<std::string> ran;
    executor.postAfter(seconds(0.6), [&] { ran.push_back("check"); });
    executor.postAfter(seconds(0.4), [&] { ran.push_back("write"); });
    executor.post([&] { ran.push_back("now"); });

    executor.advance(seconds(0.39));
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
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
    EXPECT_EQ(times, (std::vector<double>{1, 1, 2}));
}

TEST(Observable, EqualValuesDoNotNotifyButInPlaceChangesAlways) {
    Observable<std::vector<int>> list{std::vector<int>{1}};
    int notified = 0;
    list.changed().connect([&] { ++notified; });
    EXPECT_FALSE(list.set({1}));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(list.set({1, 2}));
    EXPECT_EQ(notified, 1);
    list.update([](std::vector<int>&) {});
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(list.value(), (std::vector<int>{1, 2}));
}
