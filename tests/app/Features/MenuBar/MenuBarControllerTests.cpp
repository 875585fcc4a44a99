// The showing bar's items as a tray host sees them: one per top-level
// shortcut shown in the tray, re-registered last to first when the list
// changes, updated in place otherwise; clicks reaching the opener with the
// click's point; number badges for the held-modifier tiers.

#include "app/Features/MenuBar/MenuBarTestSupport.hpp"

#include "Features/Browser/PlayingPages.hpp"
#include "Features/MenuBar/ShortcutMenuContextBuilder.hpp"
#include "Features/MenuBar/ShortcutStatusItem.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtk/gtk.h>

#include <algorithm>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

Shortcut hidden(Shortcut shortcut) {
    shortcut.isInMenuBar = false;
    return shortcut;
}

Shortcut withName(Shortcut shortcut, const std::string& name) {
    shortcut.name = name;
    return shortcut;
}

} // namespace

TEST_F(MenuBarTest, ItemsStandForTheTopLevelShortcutsShownInTheTray) {
    Shortcut mail = webShortcut("Mail");
    Shortcut notes = appShortcut("Notes");
    Shortcut files = hidden(appShortcut("Files"));
    Shortcut inner = appShortcut("Inner");
    Shortcut tools = groupShortcut("Tools", {inner});
    Shortcut line = Shortcut::divider("");
    ASSERT_TRUE(startWith({mail, notes, files, tools, line}, 4));

    EXPECT_EQ(controller->order(), (std::vector<ID<Shortcut>>{mail.id, notes.id, tools.id, line.id}));
    // Registered last to first, so hosts that put each new item first show
    // the bar's first shortcut leftmost.
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"", "Tools", "Notes", "Mail"}));
    EXPECT_EQ(controller->item(files.id), nullptr);
    EXPECT_EQ(controller->item(inner.id), nullptr);

    struct Row {
        std::string name;
        ID<Shortcut> id;
        const char* property;
        std::string expected;
    };
    const Row rows[] = {
        {"every item has the shared Id", mail.id, "Id", "'com.tessaloven.Vellquin.Shortcut'"},
        {"and so does a group", tools.id, "Id", "'com.tessaloven.Vellquin.Shortcut'"},
        {"the tool tip is the name", mail.id, "ToolTip", "('', [], 'Mail', '')"},
        {"the title is the name", notes.id, "Title", "'Notes'"},
        {"a page is clicked, not a menu", mail.id, "ItemIsMenu", "false"},
        {"a group is a menu", tools.id, "ItemIsMenu", "true"},
        {"a divider is clicked too", line.id, "ItemIsMenu", "false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(itemProperty(row.id, row.property), row.expected);
    }
}

TEST_F(MenuBarTest, ThePanelGetsNoMoreItemsThanItsRoom) {
    struct Row {
        int edge;
        std::size_t room;
    };
    // With no panel known, the longest edge in the smallest icons, never
    // fewer than two tiers of numbers.
    for (const Row& row : {Row{1920, 120}, Row{3840, 240}, Row{100, 18}, Row{0, 18}}) {
        EXPECT_EQ(MenuBarController::roomFor(row.edge), row.room) << row.edge;
    }
    // With panels, the longest one in squares as thick as it (and the
    // hosts' padding), less the app's own icon: xfce4-panel's 28 pixels
    // (a strip of 29) on a 1,280-pixel screen drew 80 items 2,593 wide.
    struct PanelRow {
        const char* name;
        std::vector<X11Panels::Panel> panels;
        std::size_t room;
    };
    using Edge = X11Panels::Edge;
    const PanelRow panelRows[] = {
        {"a top panel", {{Edge::top, {0, 0, 1280, 29}}}, 37},
        {"a thin panel counts the smallest icons", {{Edge::bottom, {0, 776, 1280, 8}}}, 63},
        {"a side panel", {{Edge::left, {0, 0, 48, 800}}}, 14},
        {"the longest of two", {{Edge::left, {0, 0, 48, 800}}, {Edge::bottom, {0, 768, 1920, 32}}}, 52},
        {"a panel too short for any leaves one", {{Edge::top, {0, 0, 20, 20}}}, 1},
    };
    for (const PanelRow& row : panelRows) {
        EXPECT_EQ(MenuBarController::roomFor(1280, row.panels), row.room) << row.name;
    }

    controller->room = 2;
    Shortcut a = appShortcut("A");
    Shortcut b = appShortcut("B");
    Shortcut c = appShortcut("C");
    ASSERT_TRUE(startWith({a, b, c}, 2));
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(controller->item(c.id), nullptr);
    EXPECT_EQ(controller->order(), (std::vector<ID<Shortcut>>{a.id, b.id}));

    // Moving one past the room in front brings it in, and the last goes.
    setBar({c, a, b});
    settle();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 4; }));
    EXPECT_EQ(registeredNames(2), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(controller->item(b.id), nullptr);
}

TEST_F(MenuBarTest, EditsUpdateItemsInPlaceUnlessTheListChanges) {
    Shortcut a = appShortcut("A");
    Shortcut b = appShortcut("B");
    Shortcut c = appShortcut("C");
    ASSERT_TRUE(startWith({a, b, c}, 3));
    const std::string nameOfA = controller->item(a.id)->item().busName();
    const std::string nameOfB = controller->item(b.id)->item().busName();
    // One bus for the set: hosts tell its items apart by path.
    EXPECT_EQ(nameOfA, nameOfB);
    SignalRecorder signalsOfA(host.get(), nameOfA, "org.kde.StatusNotifierItem",
                              controller->item(a.id)->item().objectPath());
    SignalRecorder signalsOfB(host.get(), nameOfB, "org.kde.StatusNotifierItem",
                              controller->item(b.id)->item().objectPath());

    // A rename draws B again and leaves A alone; nothing re-registers.
    setBar({a, withName(b, "Bee"), c});
    settle();
    EXPECT_EQ(itemProperty(b.id, "ToolTip"), "('', [], 'Bee', '')");
    EXPECT_EQ(controller->item(b.id)->item().busName(), nameOfB);
    EXPECT_EQ(watcher.registered.size(), 3u);
    itemProperty(a.id, "Id"); // a round trip: the signals sent so far are in
    EXPECT_EQ(signalsOfA.signals, std::vector<std::string>{});
    EXPECT_EQ(signalsOfB.signals, (std::vector<std::string>{"NewTitle", "NewToolTip"}));

    // Hiding B from the tray makes a new set without it.
    setBar({a, hidden(withName(b, "Bee")), c});
    settle();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 5; }));
    EXPECT_EQ(registeredNames(3), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(controller->order(), (std::vector<ID<Shortcut>>{a.id, c.id}));
    EXPECT_EQ(controller->item(b.id), nullptr);
    ASSERT_TRUE(iterateUntil([&] {
        return std::count_if(watcher.events.begin(), watcher.events.end(),
                             [](const std::string& event) { return event.starts_with("gone "); }) == 3;
    }));
}

TEST_F(MenuBarTest, AReorderRegistersTheNewSetLastToFirst) {
    Shortcut a = appShortcut("A");
    Shortcut b = appShortcut("B");
    Shortcut c = appShortcut("C");
    ASSERT_TRUE(startWith({a, b, c}, 3));
    const std::vector<std::string> before = watcher.registered;

    setBar({c, a, b});
    settle();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 6 && watcher.events.size() == 9; }));
    EXPECT_EQ(registeredNames(3), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(controller->order(), (std::vector<ID<Shortcut>>{c.id, a.id, b.id}));
    // The old names went; the new ones are new.
    for (const std::string& old : before) {
        EXPECT_NE(std::find(watcher.events.begin(), watcher.events.end(), "gone " + old), watcher.events.end()) << old;
        EXPECT_EQ(std::count(watcher.registered.begin(), watcher.registered.end(), old), 1) << old;
    }
}

TEST_F(MenuBarTest, TheSetShowingStaysUntilTheNewOneShows) {
    Shortcut a = appShortcut("A");
    Shortcut b = appShortcut("B");
    Shortcut c = appShortcut("C");
    ASSERT_TRUE(startWith({a, b}, 2));
    const std::vector<std::string> old = watcher.registered;
    auto gone = [&](const std::string& item) {
        return std::find(watcher.events.begin(), watcher.events.end(), "gone " + item) != watcher.events.end();
    };
    auto status = [&](const std::string& item) {
        const ItemAddress address = itemAddress(item);
        return print(property(host.get(), address.busName, address.path, "org.kde.StatusNotifierItem", "Status"));
    };

    // C added while the host answers slowly: until the new set is in, the
    // old A and B stay in the tray, shown.
    watcher.holdsAnswers = true;
    setBar({a, b, c});
    settle();
    for (std::size_t count = 1; count <= 3; ++count) {
        ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == old.size() + count; }));
        catchUp();
        for (const std::string& item : old) {
            EXPECT_FALSE(gone(item)) << item << " left with " << count << " of the new set registered";
            EXPECT_EQ(status(item), "'Active'") << item;
        }
        ASSERT_TRUE(watcher.answer());
    }
    // In: the new set shows and the old one goes.
    ASSERT_TRUE(iterateUntil([&] { return gone(old[0]) && gone(old[1]); }));
    EXPECT_EQ(registeredNames(old.size()), (std::vector<std::string>{"C", "B", "A"}));
    for (ID<Shortcut> id : controller->order()) EXPECT_EQ(itemProperty(id, "Status"), "'Active'");

    // Emptied, the tray holds nothing of the bar.
    watcher.holdsAnswers = false;
    const std::vector<std::string> last(watcher.registered.end() - 3, watcher.registered.end());
    setBar({});
    settle();
    ASSERT_TRUE(iterateUntil([&] { return gone(last[0]) && gone(last[1]) && gone(last[2]); }));
}

TEST_F(MenuBarTest, ASlowWatcherGetsOneItemAtATimeAndANewerSetRestartsTheChain) {
    Shortcut a = appShortcut("A");
    Shortcut b = appShortcut("B");
    Shortcut c = appShortcut("C");
    watcher.holdsAnswers = true;
    setBar({a, b, c});
    controller->start();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 1; }));
    catchUp();
    EXPECT_EQ(watcher.registered.size(), 1u);
    ASSERT_TRUE(watcher.answer());
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 2; }));
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"C", "B"}));

    // A reorder while B's registration is unanswered: A of the old set is
    // never sent; B's call ends with the old set's bus, and the new set
    // goes one at a time, last to first.
    setBar({b, c, a});
    settle();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 3; }));
    ASSERT_TRUE(watcher.answer()); // the old B's, to a bus that has gone
    for (std::size_t count = 4; count <= 5; ++count) {
        catchUp();
        EXPECT_EQ(watcher.registered.size(), count - 1);
        ASSERT_TRUE(watcher.answer());
        ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == count; }));
    }
    ASSERT_TRUE(watcher.answer());
    EXPECT_EQ(registeredNames(2), (std::vector<std::string>{"A", "C", "B"}));
}

TEST_F(MenuBarTest, AWatcherThatAppearsLaterGetsTheWholeBarLastToFirst) {
    Shortcut a = appShortcut("A");
    Shortcut b = appShortcut("B");
    Shortcut c = appShortcut("C");
    watcher.releaseName();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::absent; }));
    setBar({a, b, c});
    controller->start();
    watcher.holdsAnswers = true;
    ASSERT_TRUE(watcher.takeName());
    for (std::size_t count = 1; count <= 3; ++count) {
        ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == count; }));
        catchUp();
        EXPECT_EQ(watcher.registered.size(), count);
        ASSERT_TRUE(watcher.answer());
    }
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"C", "B", "A"}));

    // The panel restarts under the app: the same items again, in order.
    watcher.releaseName();
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::absent; }));
    ASSERT_TRUE(watcher.takeName());
    for (std::size_t count = 4; count <= 6; ++count) {
        ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == count; }));
        ASSERT_TRUE(watcher.answer());
    }
    EXPECT_EQ(registeredNames(3), (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(MenuBarTest, AnotherBarBringsItsOwnItems) {
    Shortcut a = appShortcut("A");
    const std::optional<ID<Bar>> home = store->addBar("Home");
    ASSERT_TRUE(home);
    Shortcut x = appShortcut("X");
    Shortcut y = webShortcut("Y");
    ASSERT_TRUE(store->mutate(*home, [&](Library& library) { library.shortcuts = {x, y}; }));
    ASSERT_TRUE(startWith({a}, 1));

    store->activate(*home);
    settle();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 3; }));
    EXPECT_EQ(registeredNames(1), (std::vector<std::string>{"Y", "X"}));
    EXPECT_EQ(controller->order(), (std::vector<ID<Shortcut>>{x.id, y.id}));
    EXPECT_EQ(controller->item(a.id), nullptr);
}

TEST_F(MenuBarTest, ClicksOpenAtTheClickedPoint) {
    Shortcut page = webShortcut("Page");
    Shortcut member = webShortcut("Member");
    Shortcut deep = appShortcut("Deep");
    Shortcut inner = groupShortcut("Inner", {deep});
    Shortcut group = groupShortcut("Group", {member, inner});
    Shortcut line = Shortcut::divider("Line");
    Shortcut loose = hidden(appShortcut("Loose"));
    std::vector<std::string> opened;
    controller->open = [&](const Shortcut& shortcut, MenuBarController::Anchor anchor) {
        opened.push_back(shortcut.name + (anchor ? " at " + std::to_string(anchor->x) + "," + std::to_string(anchor->y)
                                                 : " unanchored"));
    };
    ASSERT_TRUE(startWith({page, group, line, loose}, 3));

    EXPECT_EQ(itemCall(page.id, "Activate", g_variant_new("(ii)", 120, 8)).error, "");
    EXPECT_EQ(itemCall(line.id, "Activate", g_variant_new("(ii)", 160, 8)).error, "");
    // A host that calls Activate on a group anyway opens nothing.
    EXPECT_EQ(itemCall(group.id, "Activate", g_variant_new("(ii)", 200, 8)).error, "");
    ASSERT_TRUE(iterateUntil([&] { return !opened.empty(); }));
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"Page at 120,8"});

    // A panel of the page hangs from its item; a member, however deep, from
    // its top-level group's item; a shortcut without an item from nothing.
    ASSERT_TRUE(controller->anchor(page.id));
    EXPECT_EQ(*controller->anchor(page.id), (X11Placement::Point{120, 8}));
    EXPECT_EQ(controller->anchor(deep.id), (X11Placement::Point{200, 8}));
    EXPECT_EQ(controller->anchor(member.id), (X11Placement::Point{200, 8}));
    EXPECT_EQ(controller->anchor(loose.id), std::nullopt);

    // The numbered keys open as a click does, at the last click's point.
    controller->openFromKeyboard(page.id);
    controller->openFromKeyboard(loose.id);
    EXPECT_EQ(opened, (std::vector<std::string>{"Page at 120,8", "Page at 120,8"}));
}

TEST_F(MenuBarTest, NumberBadgesFollowTheTier) {
    std::vector<Shortcut> shortcuts;
    for (int i = 1; i <= 12; ++i) {
        std::string name = "S";
        name += std::to_string(i);
        shortcuts.push_back(appShortcut(name));
        if (i == 2) shortcuts.push_back(Shortcut::divider(""));
    }
    setBar(shortcuts);
    controller->start();
    auto numbers = [&] {
        std::string text;
        for (const Shortcut& shortcut : shortcuts) {
            std::optional<int> number = controller->item(shortcut.id)->number();
            if (!text.empty()) text += ' ';
            text += number ? std::to_string(*number) : std::string("-");
        }
        return text;
    };
    struct Row {
        std::string name;
        std::optional<int> tier;
        std::string expected;
    };
    const Row rows[] = {
        {"tier 1 numbers the first nine, the divider skipped", 1, "1 2 - 3 4 5 6 7 8 9 - - -"},
        {"tier 2 numbers the tenth on", 2, "- - - - - - - - - - 1 2 3"},
        {"another tier numbers nothing", 3, "- - - - - - - - - - - - -"},
        {"no tier numbers nothing", std::nullopt, "- - - - - - - - - - - - -"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller->reveal(row.tier);
        EXPECT_EQ(numbers(), row.expected);
    }
}

TEST_F(MenuBarTest, MenusHoldTheContextRowsAndAGroupsMembersFirst) {
    Shortcut notes = appShortcut("Notes");
    Shortcut mail = webShortcut("Mail");
    Shortcut x = appShortcut("X");
    Shortcut deep = groupShortcut("Deep", {x});
    Shortcut tools = groupShortcut("Tools", {mail, deep});
    Shortcut line = Shortcut::divider("");
    auto contexts = ShortcutMenuContextBuilder::make(*store);
    controller->menuRows = [contexts](ID<Shortcut> id) { return contexts->rows(id); };
    std::vector<std::string> opened;
    controller->open = [&](const Shortcut& shortcut, MenuBarController::Anchor) { opened.push_back(shortcut.name); };
    ASSERT_TRUE(startWith({notes, tools, line}, 3));

    const std::string contextRows = "Shortcut Settings, Remove from Panel, -, Edit Shortcut…";
    EXPECT_EQ(menuText(notes.id), contextRows);
    EXPECT_EQ(menuText(line.id), contextRows);
    // One row for the group's editor: its own.
    const std::string groupRows = "Shortcut Settings, Remove from Panel";
    EXPECT_EQ(menuText(tools.id), "Mail, Deep [X, -, Edit Deep…], -, Edit Tools…, -, " + groupRows);

    // A member's edit reaches the group's menu; choosing it opens it.
    store->mutate([&](Library& library) { library.update(withName(mail, "Post")); });
    settle();
    EXPECT_EQ(menuText(tools.id), "Post, Deep [X, -, Edit Deep…], -, Edit Tools…, -, " + groupRows);
    const int post = rowID(tools.id, "Post");
    ASSERT_GT(post, 0);
    EXPECT_EQ(menuCall(tools.id, "Event", g_variant_new("(isvu)", post, "clicked", g_variant_new_int32(0), 0u)).error,
              "");
    ASSERT_TRUE(iterateUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"Post"});

    // A row's change is written to the library: Notes leaves the tray. (The
    // reply may be lost with the item's connection, as from a quitting app.)
    const int remove = rowID(notes.id, "Remove from Panel");
    ASSERT_GT(remove, 0);
    menuCall(notes.id, "Event", g_variant_new("(isvu)", remove, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_TRUE(iterateUntil([&] { return controller->item(notes.id) == nullptr; }));
    EXPECT_FALSE(store->library().find(notes.id)->isInMenuBar);
    EXPECT_EQ(controller->order(), (std::vector<ID<Shortcut>>{tools.id, line.id}));
}

TEST_F(MenuBarTest, AHostAboutToShowTheMenuFindsItCurrent) {
    Shortcut page = webShortcut("Page");
    auto contexts = ShortcutMenuContextBuilder::make(*store);
    controller->menuRows = [contexts](ID<Shortcut> id) { return contexts->rows(id); };
    ASSERT_TRUE(startWith({page}, 1));
    const std::string before = menuText(page.id);
    EXPECT_NE(before.find("*Open in a Panel"), std::string::npos) << before;

    // Nothing changed: the layout the host holds stays.
    Reply shown = menuCall(page.id, "AboutToShow", g_variant_new("(i)", 0));
    EXPECT_EQ(print(shown.value), "(false,)");

    // An account arrives: the menus are built again before any host asks.
    store->addSession("Work");
    settle();
    const std::string after = menuText(page.id);
    EXPECT_NE(after.find("Session [*Default, -, Work, -, Private]"), std::string::npos) << after;
}

// Whether the pixmap holds ink that reads on a light panel (near the dark
// foreground) and ink that reads on a dark one (near the light foreground).
struct Inks {
    bool dark = false;
    bool light = false;
};

Inks inksOf(const std::string& pixmapProperty) {
    Inks inks;
    GVariant* value = g_variant_parse(G_VARIANT_TYPE("a(iiay)"), pixmapProperty.c_str(), nullptr, nullptr, nullptr);
    if (!value) return inks;
    GVariantIter iter;
    g_variant_iter_init(&iter, value);
    gint width = 0;
    gint height = 0;
    GVariant* bytes = nullptr;
    while (g_variant_iter_next(&iter, "(ii@ay)", &width, &height, &bytes)) {
        gsize size = 0;
        const auto* argb = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &size, 1));
        for (gsize at = 0; at + 3 < size; at += 4) {
            if (argb[at] < 200) continue; // faint edge
            const int grey = (argb[at + 1] + argb[at + 2] + argb[at + 3]) / 3;
            inks.dark = inks.dark || grey < 0x60;
            inks.light = inks.light || grey > 0xd0;
        }
        g_variant_unref(bytes);
    }
    g_variant_unref(value);
    return inks;
}

TEST_F(MenuBarTest, EveryItemIsPixelsThatReadOnALightAndADarkPanel) {
    ASSERT_TRUE(gtkReady());
    Shortcut star = webShortcut("Star");
    star.icon = IconOverride::symbol("star.fill");
    Shortcut red = webShortcut("Red");
    red.icon = IconOverride::symbol("star.fill");
    red.iconTint = IconTint::colour("#D02020");
    Shortcut documents(ID<Shortcut>::make(), "Documents",
                       Target::folder(FileTarget(Bookmark({}, "/home/someone/Documents"))));
    Shortcut notes(ID<Shortcut>::make(), "Notes", Target::file(FileTarget(Bookmark({}, "/home/someone/notes.txt"))));
    Shortcut page = webShortcut("Page");
    ASSERT_TRUE(startWith({star, red, documents, notes, page}, 5));

    struct Row {
        std::string name;
        ID<Shortcut> id;
        bool bothInks;
    };
    const Row rows[] = {
        {"a plain symbol", star.id, true},
        {"a tinted symbol keeps its colour", red.id, false},
        {"a folder", documents.id, true},
        {"a text file", notes.id, true},
        {"a page without its site's icon", page.id, true},
    };
    auto check = [&](const char* when) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name + ", " + when);
            // A host draws a named "-symbolic" icon in a colour of its own
            // choosing, which xfce4-panel got wrong for items it took in
            // hidden: no name, pixels only.
            EXPECT_EQ(itemProperty(row.id, "IconName"), "''");
            const std::string pixmaps = itemProperty(row.id, "IconPixmap");
            EXPECT_NE(pixmaps, "@a(iiay) []");
            if (!row.bothInks) continue;
            const Inks inks = inksOf(pixmaps);
            EXPECT_TRUE(inks.dark) << "nothing reads on a light panel";
            EXPECT_TRUE(inks.light) << "nothing reads on a dark panel";
        }
    };
    check("light desktop");
    icons->setDarkAppearance(true);
    settle();
    check("dark desktop");
    icons->setDarkAppearance(false);
    settle();

    // A badge or the playing mark stays pixels too.
    controller->reveal(1);
    EXPECT_EQ(itemProperty(star.id, "IconName"), "''");
    controller->reveal(std::nullopt);
    controller->item(star.id)->update(star, true);
    EXPECT_EQ(itemProperty(star.id, "IconName"), "''");
}

TEST_F(MenuBarTest, AChangedPlayingSetMarksTheItems) {
    Shortcut radio = webShortcut("Radio");
    Shortcut mail = webShortcut("Mail");
    PlayingPages playing;
    controller->playing = [&] { return playing.ids(); };
    playing.changed().connect([&] { controller->playingChanged(); });
    ASSERT_TRUE(startWith({radio, mail}, 2));
    const std::string nameOfMail = controller->item(mail.id)->item().busName();

    playing.update({radio.id});
    settle();
    EXPECT_EQ(itemProperty(radio.id, "ToolTip"), "('', [], 'Radio (playing)', '')");
    EXPECT_EQ(itemProperty(mail.id, "ToolTip"), "('', [], 'Mail', '')");
    // Marks change in place: nothing registers again.
    EXPECT_EQ(watcher.registered.size(), 2u);
    EXPECT_EQ(controller->item(mail.id)->item().busName(), nameOfMail);

    playing.update({});
    settle();
    EXPECT_EQ(itemProperty(radio.id, "ToolTip"), "('', [], 'Radio', '')");
}

// Hosts put each new item in as it comes: a set shown item by item drew the
// bar's last icons (links added after its groups) where its first belong
// until the chain was through. Each set waits hidden (Passive, which hosts
// leave out) until the watcher has answered every item, then shows at once.
TEST_F(MenuBarTest, ASetShowsOnlyOnceEveryItemOfItIsInTheTray) {
    Shortcut group = groupShortcut("Group", {appShortcut("Inner")});
    Shortcut news = webShortcut("News");
    Shortcut link = webShortcut("Link");
    watcher.holdsAnswers = true;
    auto statuses = [&] {
        std::vector<std::string> out;
        for (ID<Shortcut> id : controller->order()) out.push_back(itemProperty(id, "Status"));
        return out;
    };
    struct Row {
        const char* name;
        std::vector<Shortcut> bar;
    };
    const Row rows[] = {
        {"the first set", {group, news}},
        {"a link added after them", {group, news, link}},
        {"a reorder", {link, group, news}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t before = watcher.registered.size();
        setBar(row.bar);
        if (!controller->isStarted()) controller->start();
        settle();
        for (std::size_t count = 1; count <= row.bar.size(); ++count) {
            ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == before + count; }));
            catchUp();
            EXPECT_EQ(statuses(), std::vector<std::string>(row.bar.size(), "'Passive'")) << count << " registered";
            ASSERT_TRUE(watcher.answer());
        }
        ASSERT_TRUE(iterateUntil([&] { return statuses() == std::vector<std::string>(row.bar.size(), "'Active'"); }))
            << "shown once all are in";
    }
}
