// The watch on the rules' compile in a child: work keeps it going until the
// deadline, no work for the stall limit ends it, and the progress moves
// only with work.
#include "Blocking/CompileWatch.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using vellquin::CompileWatch;
using vellquin::Duration;

namespace {

using Verdict = CompileWatch::Verdict;
// A fixed point an hour past the clock's epoch. The looks are given times as offsets from it, so
// minutes of waiting are tested without a sleep.
const vellquin::Clock::time_point started = vellquin::Clock::time_point(1h);

TEST(CompileWatchTest, EndsAChildThatDoesNoWorkOrOutlastsTheDeadline) {
    // The processor time the child has spent by each second of the wait.
    struct Row {
        const char* name;
        std::function<std::optional<Duration>(int second)> spent;
        int endsAt;
        Verdict ending;
    };
    // The 20 second stall limit runs from the last rise in processor time: a child whose time last
    // grows at second 5 ends at 5 + 20 = 25. One whose only time was there at the first look ends
    // at 20, not 21, because that reading is a baseline and not work. The pausing child stands at
    // 30s from second 30 through 45 and rises at 46, 16 quiet seconds, so it lasts to the
    // deadline.
    const Row rows[] = {
        {"a compile at work is ended only at the deadline", [](int second) { return Duration(second * 900ms); },
         180, Verdict::overdue},
        {"a child stopped whatever it did before the first look",
         [](int second) { return Duration(std::min(second, 1) * 500ms); }, 20, Verdict::stalled},
        {"a child that worked a while, then stopped",
         [](int second) { return Duration(std::min(second, 5) * 500ms); }, 25, Verdict::stalled},
        {"one that never worked", [](int) { return Duration(0); }, 20, Verdict::stalled},
        {"one that cannot be read counts as doing nothing", [](int) { return std::optional<Duration>(); }, 20,
         Verdict::stalled},
        {"work that pauses for less than the limit goes on",
         [](int second) { return Duration((second < 30 ? second : second < 45 ? 30 : second - 15) * 1s); }, 180,
         Verdict::overdue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CompileWatch watch(started, 13u << 20);
        int second = 1;
        Verdict verdict = Verdict::working;
        // The bound lies past the 180 second deadline, so a watch that ends nothing leaves second
        // at 301 and fails the checks below instead of looping for ever.
        for (; second <= 300; ++second) {
            verdict = watch.look(started + second * 1s, row.spent(second));
            if (verdict == Verdict::stalled || verdict == Verdict::overdue) break;
        }
        EXPECT_EQ(second, row.endsAt);
        EXPECT_EQ(verdict, row.ending);
        EXPECT_EQ(watch.seconds(), row.endsAt);
    }
}

TEST(CompileWatchTest, SaysWaitingOnceTheChildIsQuietAndWorkingAgainWhenItWorks) {
    CompileWatch watch(started, 1u << 20);
    EXPECT_EQ(watch.look(started + 1s, 100ms), Verdict::working);
    EXPECT_EQ(watch.look(started + 2s, 200ms), Verdict::working);
    // The time last rose at 2s. Two quiet seconds still count as working; the third, at 5s, turns
    // the verdict to waiting.
    EXPECT_EQ(watch.look(started + 4s, 200ms), Verdict::working);
    EXPECT_EQ(watch.look(started + 5s, 200ms), Verdict::waiting);
    EXPECT_EQ(watch.look(started + 6s, 300ms), Verdict::working);
}

TEST(CompileWatchTest, ProgressMovesOnlyWithWorkAndNeverReachesTheEnd) {
    CompileWatch watch(started, 12u << 20);
    EXPECT_EQ(watch.fraction(), 0.0);
    watch.look(started + 1s, 100ms);
    watch.look(started + 2s, 1s);
    const double early = watch.fraction();
    EXPECT_GT(early, 0.0);
    watch.look(started + 5s, 1s);
    EXPECT_EQ(watch.fraction(), early) << "a second look with no work leaves it";
    watch.look(started + 12s, 12s);
    EXPECT_GT(watch.fraction(), 0.5) << "the time rules of this size take";
    // Far more work than this size needs brings the fraction above 0.95 but still below 1.
    watch.look(started + 60s, 60s);
    EXPECT_LT(watch.fraction(), 1.0);
    EXPECT_GT(watch.fraction(), 0.95);
}

// The ticks are the sum of the user and system times, fields 14 and 15 of the line: 1250 + 760 =
// 2010. Fields can be counted only from the last closing parenthesis, since the name may hold
// spaces and parentheses itself. Half a number such as 1x gives nothing rather than 1.
TEST(CompileWatchTest, ReadsTheProcessorTimeOfAProcStatLine) {
    struct Row {
        const char* name;
        std::string line;
        std::optional<std::uint64_t> ticks;
    };
    const Row rows[] = {
        {"a running child", "4242 (vellquin) R 4200 4242 4200 0 -1 4194560 310501 0 0 0 1250 760 0 0 20 0 9 0", 2010},
        {"a stopped one", "4242 (vellquin) T 4200 4242 4200 0 -1 4194560 5 0 0 0 3 1 0 0 20 0 1 0", 4},
        {"a name with spaces and parentheses", "7 (a (b) c) S 1 7 7 0 -1 0 0 0 0 0 11 22 0 0", 33},
        {"cut short before the times", "7 (x) S 1 7 7 0 -1 0 0 0 0 0 11", std::nullopt},
        {"no name", "7 x S 1 7 7 0 -1 0 0 0 0 0 11 22", std::nullopt},
        {"not a number", "7 (x) S 1 7 7 0 -1 0 0 0 0 0 1x 22 0", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CompileWatch::processorTicks(row.line), row.ticks);
    }
}

} // namespace
