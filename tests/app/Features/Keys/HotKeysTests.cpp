/*
 * Checks how key presses, held modifiers and wheel turns become bar actions, with fakes for the
 * grabs and the clock. BarHotKeys turns a numbering and two optional menu keys into grabs, and
 * later maps a pressed id back to a callback. ModifierWatch polls the held modifiers and reports a
 * tier, while WheelSteps and BarWheel turn scrolling into bar steps. Deferred work and timers wait
 * in ManualExecutor until a test calls runPending or advance. The executor and the recorder are
 * declared before the object that uses them, so they outlive it.
 */
#include "Features/Keys/BarHotKeys.hpp"
#include "Features/Keys/BarWheel.hpp"
#include "Features/Keys/ModifierWatch.hpp"
#include "Keys/KeyCodes.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace vellquin;

namespace {

using namespace ModifierFlags;
// The expected side is written in X masks and the input in ModifierFlags: control comes out as
// ctrl, option as alt and command as super.
constexpr unsigned ctrl = X11Modifiers::control;
constexpr unsigned alt = X11Modifiers::alt;
constexpr unsigned super = X11Modifiers::super;

// Turns grabs into "id:keysym:mask" lines; keys in `taken` are refused.
struct RecordingGrabber {
    std::vector<std::string> grabs;
    std::set<std::uint32_t> taken;
    int ungrabs = 0;

    // The callbacks capture this, so the recorder must stay in place and outlive the BarHotKeys it
    // is given to.
    BarHotKeys::Grabber grabber() {
        return {[this](std::uint32_t keysym, unsigned modifiers, int id) {
                    // A refused key leaves no line, so grabs lists just the grabs that succeeded.
                    if (taken.count(keysym)) return false;
                    grabs.push_back(std::to_string(id) + ":" + std::to_string(keysym) + ":" +
                                    std::to_string(modifiers));
                    return true;
                },
                [this] {
                    ++ungrabs;
                    // Clearing here makes grabs the set held now, not a history; ungrabs keeps the
                    // count of calls.
                    grabs.clear();
                }};
    }
};

// Must build the same text as the grabber above: line(201, '1', m) starts with "201:49:", since
// '1' is passed as its character code 49.
std::string line(int id, std::uint32_t keysym, unsigned modifiers) {
    return std::to_string(id) + ":" + std::to_string(keysym) + ":" + std::to_string(modifiers);
}

// Item n has id 200 + n, the menu key 100, and the arrows 300 and 301. Items 10 and up reuse the
// digits with Alt added, so item 12 is id 212 on '3'. If the numbering already holds Alt there is
// nothing to add, and 15 items give nine grabs.
TEST(BarHotKeysTest, RegistersTheKeysOfTheNumberingAndTheMenus) {
    const std::uint32_t left = 0xff51, right = 0xff53;
    struct Row {
        const char* name;
        int itemCount;
        NumberKeys keys;
        std::optional<HotKeyCombo> menu;
        std::vector<std::string> grabs;
    };
    // The lists are compared in order: numbers first, then the arrows. The arrows depend on the
    // numbering being on, not on the item count, so zero items still grab two keys while an empty
    // NumberKeys grabs none.
    const Row rows[] = {
        {"twelve numbered with Ctrl+Super",
         12,
         {control | command},
         std::nullopt,
         {line(201, '1', ctrl | super), line(202, '2', ctrl | super), line(203, '3', ctrl | super),
          line(204, '4', ctrl | super), line(205, '5', ctrl | super), line(206, '6', ctrl | super),
          line(207, '7', ctrl | super), line(208, '8', ctrl | super), line(209, '9', ctrl | super),
          line(210, '1', ctrl | super | alt), line(211, '2', ctrl | super | alt),
          line(212, '3', ctrl | super | alt), line(300, left, ctrl | super), line(301, right, ctrl | super)}},
        {"numbering off: only the menu key",
         5,
         {},
         HotKeyCombo{5, control | command},
         {line(100, 'g', ctrl | super)}},
        {"no extra modifier: nine numbers only",
         15,
         {option | control | command},
         std::nullopt,
         {line(201, '1', ctrl | alt | super), line(202, '2', ctrl | alt | super), line(203, '3', ctrl | alt | super),
          line(204, '4', ctrl | alt | super), line(205, '5', ctrl | alt | super), line(206, '6', ctrl | alt | super),
          line(207, '7', ctrl | alt | super), line(208, '8', ctrl | alt | super), line(209, '9', ctrl | alt | super),
          line(300, left, ctrl | alt | super), line(301, right, ctrl | alt | super)}},
        {"nothing numbered: the arrows still",
         0,
         {control | command},
         std::nullopt,
         {line(300, left, ctrl | super), line(301, right, ctrl | super)}},
        {"a menu key of Shift and F1 is never grabbed", 0, {}, HotKeyCombo{122, shift}, {}},
        {"a menu key of Alt and F1 is", 0, {}, HotKeyCombo{122, option}, {line(100, 0xffbe, alt)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ManualExecutor main;
        RecordingGrabber recorder;
        BarHotKeys hotKeys(main, recorder.grabber());
        hotKeys.registerKeys(row.itemCount, row.keys, row.menu, std::nullopt);
        EXPECT_EQ(recorder.grabs, row.grabs);
    }
}

// Key code 5 is 'g', which is refused, and 11 is 'b', which has to be grabbed all the same. The
// direct call ungrabs each time, even with unchanged values, hence two ungrabs; the single 'b'
// line shows that the second round replaced the first.
TEST(BarHotKeysTest, EachRegistrationReplacesTheLastAndATakenKeyDoesNotStopTheRest) {
    ManualExecutor main;
    RecordingGrabber recorder;
    recorder.taken.insert('g');
    BarHotKeys hotKeys(main, recorder.grabber());
    hotKeys.registerKeys(0, {}, HotKeyCombo{5, control | command}, HotKeyCombo{11, control | command});
    hotKeys.registerKeys(0, {}, HotKeyCombo{5, control | command}, HotKeyCombo{11, control | command});
    EXPECT_EQ(recorder.ungrabs, 2);
    EXPECT_EQ(recorder.grabs, (std::vector<std::string>{line(101, 'b', ctrl | super)}));
}

TEST(BarHotKeysTest, ABurstOfChangesMakesOneRegrabWithTheLastValues) {
    ManualExecutor main;
    RecordingGrabber recorder;
    BarHotKeys hotKeys(main, recorder.grabber());
    hotKeys.registerSoon(1, {control | command}, std::nullopt, std::nullopt);
    hotKeys.registerSoon(2, {control | command}, std::nullopt, std::nullopt);
    hotKeys.registerSoon(0, {}, HotKeyCombo{5, control | command}, std::nullopt);
    // registerSoon has only queued work so far; the old grabs stay until the executor runs.
    EXPECT_EQ(recorder.ungrabs, 0);
    main.runPending();
    EXPECT_EQ(recorder.ungrabs, 1);
    // Just the third call's values arrive: no number or arrow from the first two is left.
    EXPECT_EQ(recorder.grabs, (std::vector<std::string>{line(100, 'g', ctrl | super)}));
    // A change that leaves the keys as they are (a rename) grabs nothing again.
    hotKeys.registerSoon(0, {}, HotKeyCombo{5, control | command}, std::nullopt);
    main.runPending();
    EXPECT_EQ(recorder.ungrabs, 1);
}

// The ids decode as in the registration: 211 is item 11, 300 steps back by -1 and 301 forward by
// 1. The callbacks run in the order of the presses.
TEST(BarHotKeysTest, PressesReachTheirCallbacksOnALaterTurn) {
    ManualExecutor main;
    RecordingGrabber recorder;
    BarHotKeys hotKeys(main, recorder.grabber());
    std::vector<std::string> calls;
    hotKeys.onItem = [&](int n) { calls.push_back("item " + std::to_string(n)); };
    hotKeys.onCycleBar = [&](int step) { calls.push_back("cycle " + std::to_string(step)); };
    hotKeys.onOpenMenu = [&] { calls.push_back("menu"); };
    hotKeys.onOpenActiveBar = [&] { calls.push_back("active bar"); };
    for (int id : {100, 101, 201, 211, 300, 301}) hotKeys.pressed(id);
    // pressed() must not call back from inside itself; the callback waits for the executor.
    EXPECT_TRUE(calls.empty());
    main.runPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"menu", "active bar", "item 1", "item 11", "cycle -1", "cycle 1"}));
}

TEST(BarHotKeysTest, WorkDeferredBeforeTheKeysGoNeverRuns) {
    ManualExecutor main;
    RecordingGrabber recorder;
    std::vector<std::string> calls;
    {
        BarHotKeys hotKeys(main, recorder.grabber());
        hotKeys.onOpenMenu = [&] { calls.push_back("menu"); };
        hotKeys.registerSoon(1, {control | command}, std::nullopt, std::nullopt);
        hotKeys.pressed(100);
        // One entry is the queued registration and the other the queued press, so both kinds of
        // deferred work are outstanding when the keys are destroyed.
        ASSERT_EQ(main.pendingCount(), 2u);
    }
    // Read after the destructor has run, so an ungrab made there is not counted against the
    // deferred work.
    const int ungrabsAtEnd = recorder.ungrabs;
    main.runPending();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(recorder.grabs.empty());
    EXPECT_EQ(recorder.ungrabs, ungrabsAtEnd);
}

// The watch reads held through this and takes main by reference, so both are declared before it. A
// test sets held and then advances the clock; each reported tier lands in calls, with "none" for
// hiding.
struct WatchFixture {
    ManualExecutor main;
    std::uint64_t held = 0;
    ModifierWatch watch{main, [this] { return std::optional<std::uint64_t>(held); }};
    std::vector<std::string> calls;
    WatchFixture() {
        watch.onChange = [this](std::optional<int> tier) {
            calls.push_back(tier ? std::to_string(*tier) : "none");
        };
    }
};

TEST(ModifierWatchTest, ShowsATierAfterAHoldAndHidesItOnRelease) {
    WatchFixture f;
    f.watch.update({control | command}, true);
    EXPECT_EQ(f.watch.interval(), ModifierWatch::slowPoll);
    f.held = control | command;
    f.main.advance(seconds(0.25)); // first look sees the hold
    EXPECT_EQ(f.watch.interval(), ModifierWatch::fastPoll);
    // 0.32 s after the first look the hold is still too short to show; the next 0.08 s brings it
    // to 0.40 s, and the tier appears.
    f.main.advance(seconds(0.32));
    EXPECT_TRUE(f.calls.empty());
    f.main.advance(seconds(0.08));
    EXPECT_EQ(f.calls, (std::vector<std::string>{"1"}));
    // A hold that goes on is reported once, not at each poll.
    f.main.advance(seconds(0.5));
    EXPECT_EQ(f.calls.size(), 1u);
    // Adding option moves to tier 2 at the next fast poll, without waiting out the hold delay
    // again.
    f.held = control | option | command;
    f.main.advance(seconds(0.08));
    EXPECT_EQ(f.calls, (std::vector<std::string>{"1", "2"}));
    f.held = 0;
    f.main.advance(seconds(0.08));
    EXPECT_EQ(f.calls, (std::vector<std::string>{"1", "2", "none"}));
    EXPECT_EQ(f.watch.interval(), ModifierWatch::slowPoll);
}

TEST(ModifierWatchTest, ShortOrWrongHoldsShowNothing) {
    struct Row {
        const char* name;
        NumberKeys keys;
        std::uint64_t held;
        double heldFor;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"released before the delay", {control | command}, control | command, 0.2, {}},
        {"a further modifier", {control | command}, control | command | shift, 2.0, {}},
        {"caps lock does not count", {control | command}, control | command | 0x10000, 1.0, {"1"}},
        {"numbering off", {}, control | command, 2.0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchFixture f;
        f.watch.update(row.keys, true);
        f.held = row.held;
        // The first look comes at 0.25 s and the hold is timed from there, so heldFor is counted
        // from the look and not from the press.
        f.main.advance(seconds(0.25));
        f.main.advance(seconds(row.heldFor));
        f.held = 0;
        f.main.advance(seconds(0.25));
        std::vector<std::string> expected = row.calls;
        // A tier that was shown must also be hidden on release, so the rows list just what
        // appears.
        if (!expected.empty()) expected.push_back("none");
        EXPECT_EQ(f.calls, expected);
    }
}

// The timer is still queued in the executor when the watch dies. Five seconds later it comes due
// and must not call the captured reader.
TEST(ModifierWatchTest, ATimerDueAfterTheWatchIsGoneDoesNotLook) {
    ManualExecutor main;
    int looks = 0;
    {
        ModifierWatch watch{main, [&] {
                                ++looks;
                                return std::optional<std::uint64_t>(control | command);
                            }};
        watch.update({control | command}, true);
        ASSERT_EQ(main.pendingCount(), 1u);
    }
    main.advance(seconds(5));
    EXPECT_EQ(looks, 0);
}

TEST(ModifierWatchTest, StoppingHidesWhatShowsAndIdles) {
    WatchFixture f;
    f.watch.update({control | command}, true);
    f.watch.update({control | command}, true); // keeps the one timer
    EXPECT_EQ(f.main.pendingCount(), 1u);
    f.held = control | command;
    f.main.advance(seconds(1));
    ASSERT_EQ(f.calls, (std::vector<std::string>{"1"}));
    // Passing false hides the tier at once, with no advance of the clock, and leaves no poll
    // interval.
    f.watch.update({control | command}, false);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"1", "none"}));
    EXPECT_EQ(f.watch.interval(), std::nullopt);
    // Stopping again reports no second "none". The modifiers are still held, so a timer that kept
    // looking would show the tier again in the next five seconds.
    f.watch.stop();
    EXPECT_EQ(f.calls.size(), 2u);
    f.main.advance(seconds(5));
    EXPECT_EQ(f.calls.size(), 2u);
}

// Precise distances add up to 40 points: -25 and -20 make 45 and give one step. Two turns of -30
// would pass 40 too, but a 0.6 s pause or a new gesture drops the first. Notches at 0, 0.1 and
// 0.25 s give steps 1, 0 and 1, as the second comes too soon.
TEST(WheelStepsTest, StepsOncePerNotchOrFortyPoints) {
    struct Event {
        WheelSteps::Turn turn;
        double at;
        int step;
    };
    auto precise = [](double y, bool begins = false) {
        WheelSteps::Turn t;
        t.y = y;
        t.isPrecise = true;
        t.begins = begins;
        return t;
    };
    // The distance is far beyond 40 points, so it is the coasts flag that has to prevent the step.
    auto coasting = [] {
        WheelSteps::Turn t;
        t.y = -500;
        t.coasts = true;
        return t;
    };
    struct Row {
        const char* name;
        std::vector<Event> events;
    };
    const Row rows[] = {
        {"equal deltas: the vertical counts", {{{5, -5}, 0, 1}}},
        {"precise deltas gather", {{precise(-25), 0, 0}, {precise(-20), 0.3, 1}}},
        {"a pause clears the distance", {{precise(-30), 0, 0}, {precise(-30), 0.6, 0}}},
        {"a new gesture clears the distance", {{precise(-30), 0, 0}, {precise(-30, true), 0.1, 0}}},
        {"wheel notches, at most one step per 0.15 s",
         {{WheelSteps::Turn::fromTray(1, false), 0, 1},
          {WheelSteps::Turn::fromTray(1, false), 0.1, 0},
          {WheelSteps::Turn::fromTray(1, false), 0.25, 1}}},
        {"up is the bar before", {{WheelSteps::Turn::fromTray(-120, false), 0, -1}}},
        {"momentum never steps", {{coasting(), 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh object for each row, because distance and the time of the last step carry over
        // between events.
        WheelSteps steps;
        for (const Event& e : row.events) EXPECT_EQ(steps.step(e.turn, e.at), e.step);
    }
}

TEST(BarWheelTest, StepsOnlyWhileListeningAndStartsCleanAfterAStop) {
    ManualExecutor main;
    BarWheel wheel(main);
    std::vector<int> steps;
    wheel.onCycleBar = [&](int step) { steps.push_back(step); };
    // Before start() the wheel is not consumed: false is returned and no step is recorded.
    EXPECT_FALSE(wheel.scrolled(1, false));
    wheel.start();
    EXPECT_TRUE(wheel.scrolled(1, false));
    wheel.stop();
    wheel.start();
    // The clock has not moved since the first step, so this one would fall inside the 0.15 s limit
    // if stop() and start() kept the old state.
    EXPECT_TRUE(wheel.scrolled(-1, false)); // no 0.15 s wait carried over
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));
}

} // namespace
