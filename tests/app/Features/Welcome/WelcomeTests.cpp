// The introduction's state: its moves through the steps and side lists,
// and that each property tells its observers only of real changes.
#include "Features/Welcome/Welcome.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

using Beat = Welcome::Beat;
using Aside = Welcome::Aside;

// What a view reads: the step, finished, the side list.
struct Shown {
    Beat beat;
    bool finished;
    std::optional<Aside> aside;
    // Comparing all three fields at once lets a row catch a move that also disturbs a value it
    // should have left alone.
    friend bool operator==(const Shown&, const Shown&) = default;
};
Shown shown(const Welcome& welcome) { return {*welcome.beat, *welcome.finished, *welcome.aside}; }

// Counts the notifications of each property.
struct Tells {
    explicit Tells(Welcome& welcome) {
        // The observers hold this object's address, so it has to stay in place while the
        // properties can still notify; a copy would leave them counting into the original.
        welcome.beat.changed().connect([this] { ++count["beat"]; });
        welcome.heldTier.changed().connect([this] { ++count["heldTier"]; });
        welcome.finished.changed().connect([this] { ++count["finished"]; });
        welcome.aside.changed().connect([this] { ++count["aside"]; });
        welcome.madeGroup.changed().connect([this] { ++count["madeGroup"]; });
    }
    // An entry first appears when its property notifies, so an empty map means silence, and
    // comparing whole maps also fails on a property that spoke unexpectedly. Reading a missing key
    // with brackets inserts a zero, which would break such a comparison until the map is cleared.
    std::map<std::string, int> count;
};

enum class Op { advance, back, skip, restart };
void perform(Welcome& welcome, Op op) {
    switch (op) {
    case Op::advance: welcome.advance(); break;
    case Op::back: welcome.back(); break;
    case Op::skip: welcome.skip(); break;
    case Op::restart: welcome.restart(); break;
    }
}

TEST(WelcomeTest, MovesThroughTheStepsAndSideLists) {
    struct Row {
        const char* name;
        Shown from;
        Op op;
        Shown to;
    };
    const Aside notes = Aside::screens("com.apple.Notes");
    const Row rows[] = {
        {"Return from the first step", {Beat::here, false, {}}, Op::advance, {Beat::kinds, false, {}}},
        {"on to the keys", {Beat::kinds, false, {}}, Op::advance, {Beat::keys, false, {}}},
        {"past the last step", {Beat::keys, false, {}}, Op::advance, {Beat::keys, true, {}}},
        {"once finished, nothing more", {Beat::keys, true, {}}, Op::advance, {Beat::keys, true, {}}},
        {"an open list goes along", {Beat::kinds, false, Aside::apps()}, Op::advance,
         {Beat::keys, false, Aside::apps()}},
        {"back on the first step", {Beat::here, false, {}}, Op::back, {Beat::here, false, {}}},
        {"back from the kinds", {Beat::kinds, false, {}}, Op::back, {Beat::here, false, {}}},
        {"back from the keys", {Beat::keys, false, {}}, Op::back, {Beat::kinds, false, {}}},
        {"back from a screen list", {Beat::kinds, false, notes}, Op::back, {Beat::kinds, false, Aside::apps()}},
        {"back from the app list", {Beat::kinds, false, Aside::apps()}, Op::back, {Beat::kinds, false, {}}},
        {"back closes a list left open on the keys", {Beat::keys, false, Aside::apps()}, Op::back,
         {Beat::keys, false, {}}},
        {"back leaves the finish alone", {Beat::keys, true, {}}, Op::back, {Beat::kinds, true, {}}},
        {"Skip from the first step", {Beat::here, false, {}}, Op::skip, {Beat::here, true, {}}},
        {"Skip closes a list", {Beat::kinds, false, notes}, Op::skip, {Beat::kinds, true, {}}},
        {"Start Again from the finish", {Beat::keys, true, Aside::apps()}, Op::restart, {Beat::here, false, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Welcome welcome;
        // The state is set directly rather than reached by moves, so a row can start anywhere,
        // such as finished with a list still open, and a fault in one move cannot spoil another's
        // row.
        welcome.beat.set(row.from.beat);
        welcome.finished.set(row.from.finished);
        welcome.aside.set(row.from.aside);
        perform(welcome, row.op);
        EXPECT_EQ(shown(welcome), row.to);
    }
}

TEST(WelcomeTest, BackTwiceFromAScreenListThenTheStep) {
    Welcome welcome;
    welcome.advance();
    welcome.aside.set(Aside::screens("com.apple.Notes"));
    std::vector<Shown> seen;
    // Each step back undoes one layer: the screen list gives way to the app list, that closes to
    // none, and only then does the step go from kinds to here.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(welcome.canGoBack());
        welcome.back();
        seen.push_back(shown(welcome));
    }
    EXPECT_EQ(seen, (std::vector<Shown>{{Beat::kinds, false, Aside::apps()},
                                        {Beat::kinds, false, std::nullopt},
                                        {Beat::here, false, std::nullopt}}));
    EXPECT_FALSE(welcome.canGoBack());
}

TEST(WelcomeTest, TellsOnlyOfRealChanges) {
    Welcome welcome;
    Tells tells(welcome);

    // A new introduction is already on the first step with no list open, so neither call has
    // anything to change.
    welcome.back();
    welcome.restart();
    EXPECT_TRUE(tells.count.empty()) << "nothing moved";

    // Four sets make two changes: none to 1, then 1 to none. The repeats are silent.
    welcome.heldTier.set(1);
    welcome.heldTier.set(1);
    welcome.heldTier.set(std::nullopt);
    welcome.heldTier.set(std::nullopt);
    EXPECT_EQ(tells.count["heldTier"], 2);

    // Lists compare by value, app id included: none to Notes, Notes to Mail and Mail to the app
    // list count as three, while the second, separately built Notes counts as none.
    welcome.aside.set(Aside::screens("com.apple.Notes"));
    welcome.aside.set(Aside::screens("com.apple.Notes"));
    welcome.aside.set(Aside::screens("com.apple.Mail"));
    welcome.aside.set(Aside::apps());
    EXPECT_EQ(tells.count["aside"], 3);

    tells.count.clear();
    // The first two calls move the step to kinds and then keys, the third finishes, and the fourth
    // does nothing. The open app list stays as it is, so it has no entry.
    for (int i = 0; i < 4; ++i) welcome.advance();
    EXPECT_EQ(tells.count, (std::map<std::string, int>{{"beat", 2}, {"finished", 1}}));

    // A showing that ended finished, with a list open, a group made and a
    // tier held: each property is told once.
    welcome.madeGroup.set(true);
    welcome.heldTier.set(2);
    // Drops the counts made while setting up, leaving those of the restart alone. The step goes
    // from keys straight to here, hence one notification and not two.
    tells.count.clear();
    welcome.restart();
    EXPECT_EQ(tells.count, (std::map<std::string, int>{
                               {"aside", 1}, {"beat", 1}, {"finished", 1}, {"heldTier", 1}, {"madeGroup", 1}}));
}

TEST(WelcomeTest, StartAgainClosesTheListBeforeTheStepMoves) {
    Welcome welcome;
    welcome.advance();
    welcome.aside.set(Aside::apps());
    std::vector<std::string> order;
    // Starts as a list, so the final check passes only if the step's observer ran and found the
    // list already closed.
    std::optional<Aside> asideWhenStepMoved = Aside::apps();
    // Connected after the setup moves, so that only the restart is recorded.
    welcome.aside.changed().connect([&] { order.push_back("aside"); });
    welcome.beat.changed().connect([&] {
        order.push_back("beat");
        asideWhenStepMoved = *welcome.aside;
    });
    welcome.restart();
    EXPECT_EQ(order, (std::vector<std::string>{"aside", "beat"}));
    EXPECT_EQ(asideWhenStepMoved, std::nullopt);
}

TEST(WelcomeTest, StepsFromRawValues) {
    // The checks sit on both edges: 0 and 2 are steps, while 3 and -1 give nothing instead of
    // being clamped to the nearest step.
    EXPECT_EQ(Welcome::beatFromRaw(0), Beat::here);
    EXPECT_EQ(Welcome::beatFromRaw(2), Beat::keys);
    EXPECT_EQ(Welcome::beatFromRaw(3), std::nullopt);
    EXPECT_EQ(Welcome::beatFromRaw(-1), std::nullopt);
}

} // namespace
