// The drop inbox: what waits, where Add puts it, and what a new drag, a new
// drop, leaving one out and Cancel do to a question that waits.
#include "Features/Opening/DropInbox.hpp"

#include "kit/Storage/LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {

TargetFactory::Draft draft(const std::string& name) {
    return {Target::url(URLTarget{.url = *URL::parse("https://" + name + ".example/")}), name};
}
std::vector<TargetFactory::Draft> drafts(std::initializer_list<const char*> names) {
    std::vector<TargetFactory::Draft> made;
    for (const char* name : names) made.push_back(draft(name));
    return made;
}

// "inviting", "asking A B", "added 2".
std::string describe(const DropInbox::State& state) {
    switch (state.kind()) {
    case DropInbox::State::Kind::inviting: return "inviting";
    case DropInbox::State::Kind::asking: {
        std::string out = "asking";
        for (const Shortcut& item : state.items()) out += " " + item.name;
        return out;
    }
    case DropInbox::State::Kind::added: return "added " + std::to_string(state.count());
    }
    return "?";
}

// Bars A (shown), B and C on disk, and a store over them.
class DropInboxTest : public LibraryStoreTest {
public:
    // The bars and the session index are written before the store is made, so that it opens on
    // them.
    void SetUp() override {
        LibraryStoreTest::SetUp();
        index = writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}, {"C", "library-0000000c.json"}});
        write("sessions.json", SessionIndex());
        store = makeStore();
    }
    ID<Bar> a() const { return index.bars[0].id; }
    ID<Bar> b() const { return index.bars[1].id; }
    ID<Bar> c() const { return index.bars[2].id; }

    BarIndex index;
    std::unique_ptr<LibraryStore> store;
    DropInbox inbox;
};

} // namespace

TEST_F(DropInboxTest, DraftsWaitAsNewShortcutsAndLaterDropsJoinTheQuestion) {
    Counter states(inbox.stateChanged());
    inbox.ask(drafts({"one", "two", "three"}), a());
    ASSERT_EQ(describe(inbox.state()), "asking one two three");
    // Each draft has become a full shortcut with the draft's target, no icon settings and the menu
    // bar switch off.
    for (const Shortcut& item : inbox.state().items()) {
        EXPECT_EQ(item.target, draft(item.name).target);
        EXPECT_FALSE(item.isInMenuBar);
        EXPECT_FALSE(item.icon || item.iconTint || item.iconOpacity);
    }
    // Identifiers must differ, because `remove` picks an item by its identifier.
    EXPECT_NE(inbox.state().items()[0].id, inbox.state().items()[1].id);
    EXPECT_EQ(inbox.barID(), a());

    // The person chooses, then more arrive: appended, the choices kept.
    inbox.setBarID(b());
    inbox.setShowsInMenuBar(true);
    // The call names bar A, but a question already waits, so the bar it passes is ignored and B
    // stays chosen.
    inbox.ask(drafts({"four", "five"}), a());
    EXPECT_EQ(describe(inbox.state()), "asking one two three four five");
    EXPECT_EQ(inbox.barID(), b());
    EXPECT_TRUE(inbox.showsInMenuBar());
    // One signal for each `ask`. Setting the bar and the switch in between changed the choices
    // without a signal.
    EXPECT_EQ(states.count, 2);

    // A drag now changes nothing.
    inbox.invite();
    EXPECT_EQ(describe(inbox.state()), "asking one two three four five");
    EXPECT_EQ(states.count, 2);
}

TEST_F(DropInboxTest, LeavingOutCancellingAndInviting) {
    struct Row {
        const char* name;
        std::function<void(DropInbox&)> act;
        std::string expected;
    };
    const Row rows[] = {
        {"leaving one out keeps the others in order",
         [](DropInbox& inbox) { inbox.remove(inbox.state().items()[1].id); }, "asking x z"},
        {"leaving out an id that is not waiting changes nothing",
         [](DropInbox& inbox) { inbox.remove(ID<Shortcut>::make()); }, "asking x y z"},
        {"leaving out all of them goes back to the invitation",
         [](DropInbox& inbox) {
             // Copies the list first, since each `remove` changes the one the inbox holds.
             auto items = inbox.state().items();
             for (const Shortcut& item : items) inbox.remove(item.id);
         },
         "inviting"},
        {"cancel", [](DropInbox& inbox) { inbox.cancel(); }, "inviting"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row gets its own inbox, so neither a question nor a choice carries over from the
        // row before.
        DropInbox fresh;
        fresh.ask(drafts({"x", "y", "z"}), a());
        fresh.setBarID(c());
        fresh.setShowsInMenuBar(true);
        row.act(fresh);
        EXPECT_EQ(describe(fresh.state()), row.expected);
        // The choices stay until the next question.
        EXPECT_EQ(fresh.barID(), c());
        EXPECT_TRUE(fresh.showsInMenuBar());
        // The rows that still ask must be unmoved by this, while the emptied ones stay on the
        // invitation.
        fresh.invite();
        if (!fresh.isAsking()) {
            EXPECT_EQ(describe(fresh.state()), "inviting");
            EXPECT_EQ(fresh.add(*store), 0); // nothing waits after a cancel
        }
    }
}

TEST_F(DropInboxTest, AddPutsThemOnTheShowingBarWithTheChosenSwitch) {
    // Both passes use the same inbox and store, so the second question follows an add and the
    // library grows from two to four.
    for (bool shows : {false, true}) {
        SCOPED_TRACE(shows ? "switch on" : "switch off");
        inbox.ask(drafts({"p", "q"}), a());
        inbox.setShowsInMenuBar(shows);
        EXPECT_EQ(inbox.add(*store), 2);
        EXPECT_EQ(describe(inbox.state()), "added 2");
        auto added = store->library().shortcuts;
        ASSERT_GE(added.size(), 2u);
        // Looks at the last two only: with four shortcuts that is 2 and 3, the ones this pass
        // added.
        for (std::size_t i = added.size() - 2; i < added.size(); ++i) EXPECT_EQ(added[i].isInMenuBar, shows);
    }
    // The same names added again are kept as further shortcuts, not merged.
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"p", "q", "p", "q"}));

    // A new drop after an add starts a fresh question on the showing bar.
    inbox.setBarID(b());
    inbox.ask(drafts({"r"}), a());
    EXPECT_EQ(describe(inbox.state()), "asking r");
    EXPECT_EQ(inbox.barID(), a());
    EXPECT_FALSE(inbox.showsInMenuBar());
}

TEST_F(DropInboxTest, AddMovesThemToAnotherBarOrLeavesThemWhenItWillNotRead) {
    inbox.ask(drafts({"m", "n"}), a());
    inbox.setBarID(b());
    EXPECT_EQ(inbox.add(*store), 2);
    // The showing bar ends up without them: they are moved to B and not copied.
    EXPECT_TRUE(store->library().shortcuts.empty());
    EXPECT_EQ(names(libraryOnDisk("library-0000000b.json")->shortcuts), (std::vector<std::string>{"m", "n"}));

    // Bar C's file does not read: they stay on the showing bar.
    writeText(file("library-0000000c.json"), "damaged");
    inbox.ask(drafts({"o"}), a());
    inbox.setBarID(c());
    // The count is still 1 although the move failed, because the shortcut was kept on the showing
    // bar.
    EXPECT_EQ(inbox.add(*store), 1);
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"o"});
    EXPECT_EQ(describe(inbox.state()), "added 1");

    // The showing bar chosen explicitly: nothing moves.
    inbox.ask(drafts({"s"}), a());
    inbox.setBarID(a());
    EXPECT_EQ(inbox.add(*store), 1);
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"o", "s"}));

    // Nothing waits: 0, and the state stays.
    EXPECT_EQ(inbox.add(*store), 0);
    EXPECT_EQ(describe(inbox.state()), "added 1");
}

TEST_F(DropInboxTest, AShowingBarHeldAfterADamagedFileTakesNothingButAnotherBarStill) {
    writeText(file("library.json"), "damaged");
    // The store is made again after the file was damaged, because the one from `SetUp` had already
    // read it whole.
    store = makeStore();
    ASSERT_TRUE(store->isHeldAfterCorruption());
    inbox.ask(drafts({"m", "n"}), a());
    // Nothing would be kept there: nothing is added, and the question waits.
    EXPECT_EQ(inbox.add(*store), 0);
    EXPECT_EQ(describe(inbox.state()), "asking m n");
    EXPECT_TRUE(store->library().shortcuts.empty());

    // The same question is answered by choosing another bar, so the refused add must have kept all
    // its items.
    inbox.setBarID(b());
    EXPECT_EQ(inbox.add(*store), 2);
    EXPECT_EQ(names(libraryOnDisk("library-0000000b.json")->shortcuts), (std::vector<std::string>{"m", "n"}));
    EXPECT_TRUE(store->library().shortcuts.empty());
    // Flushing must not write the empty library over the damaged file, whose content has to
    // survive.
    store->flush();
    EXPECT_EQ(readText(file("library.json")), "damaged");
}
