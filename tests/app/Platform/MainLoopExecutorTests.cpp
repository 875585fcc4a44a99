/*
 * Drives the executor with the real main loop: a test posts tasks, iterateUntil turns the loop
 * until a condition holds, and the record the tasks left is compared with the expected order.
 * Posting by itself runs nothing on the main thread, so a test can queue, cancel or destroy first
 * and turn the loop afterwards. Where a task must not run, a later task serves as the sign that
 * its time has passed, as absence proves nothing before then.
 */
#include "Platform/MainLoopExecutor.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;
using namespace std::chrono_literals;

TEST(MainLoopExecutor, PostedTasksRunInOrderOnALaterTurnOfTheLoop) {
    MainLoopExecutor executor;
    std::string ran;
    executor.post([&] { ran += "a"; });
    executor.post([&] { ran += "b"; });
    executor.post([&] { ran += "c"; });
    // Still empty although the posts came from the loop's own thread: a task is queued, not called
    // inside post.
    EXPECT_EQ(ran, "");
    ASSERT_TRUE(iterateUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, "abc");
}

TEST(MainLoopExecutor, DelayedTasksRunByDueTimeAndNeverEarly) {
    MainLoopExecutor executor;
    // Each task's due time is taken inside the post, so it lies between the
    // clock read just before the post and the one just after: a thread held
    // up there (a loaded machine) moves it on, and the order follows it.
    // Unheld, the due times run opposite to the order of posting.
    struct Task {
        std::string name;
        Clock::time_point dueAtLeast;
        Clock::time_point dueAtMost;
        Clock::time_point ran;
    };
    std::vector<Task> tasks;
    // The recording lambdas hold references into this vector and ran holds pointers, so it must
    // not reallocate. Posting a fourth task needs a larger reserve.
    tasks.reserve(3);
    std::vector<const Task*> ran;
    auto postRecorded = [&](std::string name, std::chrono::milliseconds delay) {
        Task& task = tasks.emplace_back(Task{std::move(name), Clock::now() + delay, {}, {}});
        auto record = [&ran, &task] {
            task.ran = Clock::now();
            ran.push_back(&task);
        };
        // A zero delay goes through post, so plain and delayed tasks are held to one common order.
        if (delay == 0ms) {
            executor.post(record);
        } else {
            executor.postAfter(delay, record);
        }
        task.dueAtMost = Clock::now() + delay;
    };
    postRecorded("late", 60ms);
    postRecorded("early", 20ms);
    postRecorded("now", 0ms);
    ASSERT_TRUE(iterateUntil([&] { return ran.size() == 3; }));
    for (std::size_t i = 0; i < ran.size(); ++i) {
        EXPECT_GE(ran[i]->ran, ran[i]->dueAtLeast) << ran[i]->name << " ran early";
        if (i > 0) {
            // Fails only if the earlier runner was surely due later. Posted together at 0 ms,
            // "late" is due at 60 or after and "early" at about 20, so "late" running first fails
            // as 60 > 20. Had the thread stalled 50 ms between the posts, "early" could be due at
            // 70, and either order passes.
            EXPECT_LE(ran[i - 1]->dueAtLeast, ran[i]->dueAtMost) << ran[i - 1]->name << " ran before " << ran[i]->name;
        }
    }
}

TEST(MainLoopExecutor, CancelledTasksNeverRun) {
    MainLoopExecutor executor;
    std::vector<std::string> ran;
    executor.postAfter(5ms, [&] { ran.push_back("cancelled"); }).cancel();
    // Due 20 ms after the cancelled task, so by the time this one ends the wait the other would
    // have run.
    executor.postAfter(25ms, [&] { ran.push_back("kept"); });
    ASSERT_TRUE(iterateUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
}

TEST(MainLoopExecutor, TasksOfAnOwnerThatIsGoneAreDropped) {
    MainLoopExecutor executor;
    std::vector<std::string> ran;
    auto goes = std::make_unique<Lifetime>();
    Lifetime stays;
    executor.post(*goes, [&] { ran.push_back("gone"); });
    executor.postAfter(*goes, 5ms, [&] { ran.push_back("gone later"); });
    executor.post(stays, [&] { ran.push_back("stays"); });
    executor.postAfter(stays, 10ms, [&] { ran.push_back("stays later"); });
    // Ends the owner while both of its tasks are still queued, one plain and one delayed.
    goes.reset();
    ASSERT_TRUE(iterateUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"stays", "stays later"}));
}

TEST(MainLoopExecutor, TasksPostedByATaskWaitForTheNextPass) {
    MainLoopExecutor executor;
    std::string ran;
    executor.post([&] {
        ran += "a";
        // Posted while "c" already waits, so "b" lands behind it and the result is "acb", not
        // "abc".
        executor.post([&] { ran += "b"; });
    });
    executor.post([&] { ran += "c"; });
    ASSERT_TRUE(iterateUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, "acb");
}

TEST(MainLoopExecutor, WorkerThreadsHandTasksToTheMainThreadInTheirOrder) {
    MainLoopExecutor executor;
    const std::thread::id mainThread = std::this_thread::get_id();
    constexpr int threads = 4;
    constexpr int perThread = 200;
    // One list per worker, because order is checked within a thread and not between threads.
    // Neither the lists nor offMain has a lock, as tasks are expected to touch them on the main
    // thread alone.
    std::vector<std::vector<int>> seen(threads);
    int offMain = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // True for i = 0, 50, 100 and 150, so each worker also mixes in four delayed
                // posts.
                if (i % 50 == 0) {
                    executor.postAfter(1ms, [&] { offMain += std::this_thread::get_id() != mainThread; });
                }
                executor.post([&, t, i] {
                    offMain += std::this_thread::get_id() != mainThread;
                    seen[t].push_back(i);
                });
            }
        });
    }
    // The loop has not turned yet, so all 800 plain tasks are queued before the first one runs.
    for (std::thread& worker : workers) worker.join();
    ASSERT_TRUE(iterateUntil([&] {
        std::size_t total = 0;
        for (const auto& list : seen) total += list.size();
        return total == threads * perThread;
    }));
    for (int t = 0; t < threads; ++t) {
        SCOPED_TRACE(t);
        std::vector<int> expected(perThread);
        for (int i = 0; i < perThread; ++i) expected[i] = i;
        EXPECT_EQ(seen[t], expected);
    }
    EXPECT_EQ(offMain, 0);
}

TEST(MainLoopExecutor, DestroyingItDropsWhatHasNotRun) {
    auto executor = std::make_unique<MainLoopExecutor>();
    std::vector<std::string> ran;
    executor->post([&] { ran.push_back("posted"); });
    executor->postAfter(10ms, [&] { ran.push_back("delayed"); });
    executor.reset();

    MainLoopExecutor witness;
    bool later = false;
    // Outlasts the 10 ms of the dropped task, which would have shown itself by then if it were
    // still scheduled. It needs an executor of its own, the first being gone.
    witness.postAfter(40ms, [&] { later = true; });
    ASSERT_TRUE(iterateUntil([&] { return later; }));
    EXPECT_EQ(ran, std::vector<std::string>{});
}

TEST(MainLoopExecutor, ATaskMayDestroyTheExecutor) {
    auto executor = std::make_unique<MainLoopExecutor>();
    std::vector<std::string> ran;
    executor->post([&] {
        ran.push_back("first");
        // Destroys the executor from inside a task it is running, with "second" still queued
        // behind; that one must be dropped.
        executor.reset();
    });
    executor->post([&] { ran.push_back("second"); });
    ASSERT_TRUE(iterateUntil([&] { return !executor; }));

    MainLoopExecutor witness;
    bool later = false;
    witness.postAfter(20ms, [&] { later = true; });
    ASSERT_TRUE(iterateUntil([&] { return later; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}
