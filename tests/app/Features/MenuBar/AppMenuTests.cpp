// The menu of the app's own icon and the active-bar menu over a library
// store of four bars: one showing, one unreadable, one empty.

#include "Features/MenuBar/AppMenu.hpp"

#include "MenuRowsText.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {
namespace {

// Long enough to be shortened in a shortcut's row and in the edit row. The bar's own row shows it
// in full.
const std::string longName = "Quarterly planning spreadsheet for the whole engineering team";

// Work is the showing bar. Home holds a page, a group, an unnamed divider and a long name, so its
// submenu covers the different kinds of row.
class AppMenuTest : public LibraryStoreTest {
protected:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        // No file is written for the fourth bar, and its menu says that it has no shortcuts yet. A
        // missing file thus counts as empty, while Side's damaged one is reported as unreadable.
        std::vector<Bar> bars{Bar(ID<Bar>::make(), "Home", "library.json"),
                              Bar(ID<Bar>::make(), "Work", "library-0000000a.json"),
                              Bar(ID<Bar>::make(), "Side", "library-0000000b.json"),
                              Bar(ID<Bar>::make(), longName, "library-0000000c.json")};
        write("bars.json", BarIndex(bars, bars[1].id));
        home = bars[0].id;
        work = bars[1].id;
        // Kept in the fixture so that the edit callback can recognise the group by its id.
        tools = groupShortcut("Tools", {appShortcut("Terminal"), Shortcut::divider("Dev"), appShortcut("Editor")});
        write("library.json", Library(1, {webShortcut("news"), tools, Shortcut::divider(""), appShortcut(longName)}));
        write("library-0000000a.json", Library(1, {appShortcut("Mail")}));
        writeText(file("library-0000000b.json"), "not a library");
        store = makeStore();
        menu = AppMenu::make(*store, [](const Shortcut&) { return std::vector<std::uint8_t>{1}; }, callbacks());
    }

    // Each callback adds one line to calls, so a test can check both which ones ran and in what
    // order. An unexpected id shows up as a question mark instead of passing unnoticed.
    AppMenu::Callbacks callbacks() {
        AppMenu::Callbacks callbacks;
        callbacks.open = [this](const Shortcut& s) { calls.push_back("open " + s.name); };
        callbacks.onSettings = [this] { calls.push_back("settings"); };
        callbacks.onQuit = [this] { calls.push_back("quit"); };
        callbacks.onEdit = [this](ID<Shortcut> id) { calls.push_back(id == tools.id ? "edit Tools" : "edit ?"); };
        callbacks.onEditBar = [this](ID<Bar> id) { calls.push_back(id == home ? "edit bar Home" : "edit bar ?"); };
        return callbacks;
    }

    ID<Bar> home;
    ID<Bar> work;
    Shortcut tools = appShortcut("placeholder");
    std::unique_ptr<LibraryStore> store;
    // Declared after the store and therefore destroyed before it, which matters because the menu
    // was given a reference to the store.
    std::shared_ptr<AppMenu> menu;
    std::vector<std::string> calls;
};

TEST_F(AppMenuTest, BarsWithTheirShortcutsThenSettingsAndQuit) {
    // The showing bar has the check mark and no switch row. Digit keys appear only inside the
    // group, where the heading "Dev" takes none: Terminal gets 1 and Editor 2.
    EXPECT_EQ(text(menu->build()),
              "Home · >\n"
              "  Switch to This Bar\n"
              "  —\n"
              "  news [img]\n"
              "  Tools > [img]\n"
              "    Terminal [img] [1]\n"
              "    # Dev\n"
              "    Editor [img] [2]\n"
              "    —\n"
              "    Edit Tools…\n"
              "  —\n"
              "  Quarterly planning spreadsheet for the… [img]\n"
              "  —\n"
              "  Edit Home Bar…\n"
              "Work ✓ >\n"
              "  Mail [img]\n"
              "  —\n"
              "  Edit Work Bar…\n"
              "Side · >\n"
              "  Switch to This Bar\n"
              "  —\n"
              "  Could not read this bar (disabled)\n"
              "  —\n"
              "  Edit Side Bar…\n" +
                  longName + " · >\n" +
                  "  Switch to This Bar\n"
                  "  —\n"
                  "  No shortcuts yet (disabled)\n"
                  "  —\n"
                  "  Edit Quarterly planning spreadsheet for the… Bar…\n"
                  "—\n"
                  "Settings… [Ctrl+,]\n"
                  "—\n"
                  "Quit Vellquin [Ctrl+Q]\n");
}

TEST_F(AppMenuTest, TheActiveBarAlone) {
    // The same rows as in the bar's submenu, but without the bar's own row, the switch row,
    // Settings and Quit. After another bar is activated, the same menu object must follow it.
    EXPECT_EQ(text(menu->buildActiveBar()), "Mail [img]\n—\nEdit Work Bar…\n");
    store->activate(home);
    EXPECT_EQ(text(menu->buildActiveBar()),
              "news [img]\n"
              "Tools > [img]\n"
              "  Terminal [img] [1]\n"
              "  # Dev\n"
              "  Editor [img] [2]\n"
              "  —\n"
              "  Edit Tools…\n"
              "—\n"
              "Quarterly planning spreadsheet for the… [img]\n"
              "—\n"
              "Edit Home Bar…\n");
}

TEST_F(AppMenuTest, AShowingBarHeldAfterADamagedFileIsNotShownEmpty) {
    const ID<Bar> side = store->bars()[2].id;
    store->activate(side);
    // Makes sure that the store really is in the held state, since the library it shows in the
    // meantime could otherwise pass for an empty bar.
    ASSERT_TRUE(store->isHeldAfterCorruption());
    EXPECT_EQ(text(menu->buildActiveBar()), "Could not read this bar (disabled)\n—\nEdit Side Bar…\n");
    // Started afresh: an empty bar like any other.
    store->startFreshAfterCorruption();
    EXPECT_EQ(text(menu->buildActiveBar()), "No shortcuts yet (disabled)\n—\nEdit Side Bar…\n");
}

TEST_F(AppMenuTest, RowsCallTheirCallbacks) {
    const std::vector<ShortcutMenu::Row> rows = menu->build();
    // The path names the rows to open and then the one to choose, so the rows in submenus are
    // reached through their parents.
    choose(rows, {"Home", "news"});
    choose(rows, {"Home", "Tools", "Editor"});
    choose(rows, {"Home", "Tools", "Edit Tools…"});
    choose(rows, {"Home", "Edit Home Bar…"});
    choose(rows, {"Settings…"});
    choose(rows, {"Quit Vellquin"});
    EXPECT_EQ(calls, (std::vector<std::string>{"open news", "open Editor", "edit Tools", "edit bar Home", "settings",
                                               "quit"}));

    // Switching acts on the store directly and has no callback of its own, so the active bar is
    // what shows the effect.
    choose(rows, {"Home", "Switch to This Bar"});
    EXPECT_EQ(store->activeBarID(), home);
    // Built again, the new showing bar carries the check mark and no
    // switch row.
    EXPECT_EQ(text({*find(menu->build(), {"Home"})}).substr(0, 24), "Home ✓ >\n  news [img]\n");
}

TEST_F(AppMenuTest, RowsOutlivingTheMenuDoNothing) {
    const std::vector<ShortcutMenu::Row> rows = menu->build();
    // Home's submenu is filled while the menu still exists, which gives real rows to choose from
    // after it has gone.
    const std::vector<ShortcutMenu::Row> homeRows = find(rows, {"Home"})->fill();
    // Drops the fixture's hold on the menu. The rows must not keep it alive, nor reach into it
    // once it has gone.
    menu.reset();
    choose(homeRows, {"news"});
    choose(homeRows, {"Tools", "Edit Tools…"});
    choose(rows, {"Settings…"});
    choose(homeRows, {"Switch to This Bar"});
    EXPECT_TRUE(calls.empty());
    // The switch row would have changed the store, not the calls, so it needs this check of its
    // own.
    EXPECT_EQ(store->activeBarID(), work);
    // A submenu first opened afterwards is empty.
    EXPECT_EQ(text(rows), "Home · >\nWork ✓ >\nSide · >\n" + longName + " · >\n—\nSettings… [Ctrl+,]\n—\nQuit Vellquin [Ctrl+Q]\n");
}

TEST_F(AppMenuTest, BarSubmenusAreMadeWhenOpenedAndKeptWhileTheBarStays) {
    // Counts the requests for pictures, which shows when rows are really made and when they are
    // reused.
    int pictures = 0;
    menu = AppMenu::make(
        *store,
        [&pictures](const Shortcut&) {
            ++pictures;
            return MenuImage{1};
        },
        callbacks());
    const std::vector<ShortcutMenu::Row> rows = menu->build();
    // Building the top level asks for no pictures and leaves each row without children; the work
    // waits until a submenu is filled.
    EXPECT_EQ(pictures, 0);
    for (const ShortcutMenu::Row& row : rows) EXPECT_TRUE(row.children.empty());
    // What a bar's file holds when its submenu opens.
    write("library-0000000b.json", Library(1, {appShortcut("Notes")}));
    // Side's file was unreadable in SetUp and was replaced after the build, so this text shows
    // that the file is read on opening.
    EXPECT_EQ(text(find(rows, {"Side"})->fill()), "Switch to This Bar\n—\nNotes [img]\n—\nEdit Side Bar…\n");

    // Builds the whole menu anew each time, so rows that stay the same come from what the menu
    // keeps between builds, not from the caller's copy.
    auto homeRows = [&] { return find(menu->build(), {"Home"})->fill(); };
    const std::vector<ShortcutMenu::Row> first = homeRows();
    const int drawn = pictures;
    struct Case {
        const char* name;
        std::function<void()> change;
        bool madeAgain;
    };
    // The cases run in this order on the same menu, and their changes add up: the shortcut added
    // in the second is still there in the last, and Home goes on showing from the third on.
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"the bar's library edited",
         [&] { store->mutate(home, [](Library& library) { library.shortcuts.push_back(appShortcut("Clock")); }); }, true},
        {"the bar now showing", [&] { store->activate(home); }, true},
        {"the pictures changed", [&] { menu->picturesChanged(); }, true},
        {"another bar's file written", [&] { write("library-0000000a.json", Library(1, {appShortcut("Post")})); },
         false},
    };
    std::vector<ShortcutMenu::Row> before = first;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const int picturesBefore = pictures;
        row.change();
        const std::vector<ShortcutMenu::Row> now = homeRows();
        // The first row's id tells whether the rows were made again. It is compared with the step
        // just before, not with the first build, so that each change is judged by itself.
        EXPECT_EQ(now.front().id != before.front().id, row.madeAgain);
        EXPECT_EQ(pictures > picturesBefore, row.madeAgain);
        before = now;
    }
    // Guards the comparisons above: if no pictures had been asked for at all, an unchanged count
    // would prove nothing.
    EXPECT_GT(drawn, 0);
    EXPECT_NE(text(before).find("Clock [img]"), std::string::npos);
    // The showing bar's menu for the hot key is the same rows.
    EXPECT_EQ(menu->buildActiveBar().front().id, before.front().id);
}

TEST(AppMenuWithoutBarsTest, OnlySettingsAndQuit) {
    TemporaryFolder folder;
    ManualExecutor executor;
    // Made from a single library's file instead of a list of bars, so the menu has no bar rows and
    // there is no active bar to build a menu for.
    LibraryStore store(std::make_unique<JSONStore<Library>>(folder / "library.json", 0.4, executor), true,
                       std::nullopt, executor);
    // The picture function and the callbacks are all empty. Calling an empty std::function throws,
    // so the rows must check before they call.
    std::shared_ptr<AppMenu> menu = AppMenu::make(store, {}, {});
    EXPECT_EQ(text(menu->build()), "—\nSettings… [Ctrl+,]\n—\nQuit Vellquin [Ctrl+Q]\n");
    EXPECT_EQ(text(menu->buildActiveBar()), "");
    // Nothing is set to call: choosing does nothing.
    choose(menu->build(), {"Quit Vellquin"});
}

} // namespace
} // namespace vellquin::testing
