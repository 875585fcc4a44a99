// The panel preview: its rules as tables (slot widths, the row's layout,
// the warning, which dropped text moves what, the panel's look),
// and the strip on a real display over a store with a fake clock: what it
// shows, clicks, and drops that reorder the bar or write nothing.
#include "Features/Manager/MenuBarPreviewRules.hpp"
#include "Features/Manager/MenuBarStrip.hpp"

#include "ManagerShot.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <array>

using namespace vellquin;
using namespace vellquin::testing;

namespace Rules = vellquin::MenuBarPreviewRules;

namespace {

// Names come out in the order given, so one vector comparison checks both which shortcuts are
// there and their order. A divider made with an empty name shows up as "".
std::vector<std::string> previewNames(const std::vector<Shortcut>& shortcuts) {
    std::vector<std::string> names;
    for (const Shortcut& shortcut : shortcuts) names.push_back(shortcut.name);
    return names;
}

} // namespace

TEST(MenuBarPreviewRulesTest, SlotWidthsFollowTheThicknessRoundingHalvesAway) {
    struct Row {
        double thickness;
        double slot;
        double divider;
    };
    // The divider's width is taken from the slot, not from the thickness: 30 × 0.45 = 13.5 rounds
    // up to 14, and 32 × 0.45 = 14.4 rounds down to 14.
    const Row rows[] = {{22, 30, 14}, {24, 32, 14}, {37, 50, 23}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.thickness);
        EXPECT_EQ(Rules::slotWidth(row.thickness), row.slot);
        EXPECT_EQ(Rules::dividerWidth(row.slot), row.divider);
    }
    // 50 × 0.45 is exactly 22.5: a half goes up, -22.5 goes down.
    EXPECT_EQ(Rules::rounded(22.5), 23);
    EXPECT_EQ(Rules::rounded(-22.5), -23);
    // Ties the panel's own thickness to the 32 point slot that the layout tables below count with.
    EXPECT_EQ(Rules::slotWidth(Rules::thickness), 32);
}

// The limit lies between 8 and 9, so both sides of it are tested, along with an empty bar and a
// long one.
TEST(MenuBarPreviewRulesTest, TheWarningShowsFromNineIcons) {
    EXPECT_FALSE(Rules::warns(0));
    EXPECT_FALSE(Rules::warns(8));
    EXPECT_TRUE(Rules::warns(9));
    EXPECT_TRUE(Rules::warns(30));
}

// "12 more" as 40 points of text, "3 more" as 34.
double moreWidth(std::size_t hidden) { return hidden >= 10 ? 40 : 34; }

TEST(MenuBarPreviewRulesTest, TheTrayStandsAtTheRightEdge) {
    // An icon, a divider, an icon at T 24 in a row 400 wide: the own icon
    // last, 8 points from the edge.
    Rules::Layout layout = Rules::layout(400, 24, {false, true, false}, 120, moreWidth);
    // 400 less the 8 point margin and the 32 point slot is 360. The shortcuts then end where the
    // own icon starts: 360 - 32 = 328, 328 - 14 = 314, 314 - 32 = 282.
    EXPECT_EQ(layout.ownIcon, (Rules::Span{360, 32}));
    const std::vector<Rules::Span> slots{{282, 32}, {314, 14}, {328, 32}};
    EXPECT_EQ(layout.shortcuts, slots);
    EXPECT_FALSE(layout.emptyText);
    // A slot includes its left edge and not its right: 314 is where the first icon ends and the
    // divider starts, and it belongs to the divider, which runs up to 328. 281 is left of the tray
    // and 365 is on the own icon, which is not a shortcut, so neither gives an index.
    EXPECT_EQ(Rules::shortcutAt(layout, 314), 1u);
    EXPECT_EQ(Rules::shortcutAt(layout, 327.5), 1u);
    EXPECT_FALSE(Rules::shortcutAt(layout, 281));
    EXPECT_FALSE(Rules::shortcutAt(layout, 365));

    // No icons: the empty text with 8 points on its right, just left of the
    // own icon.
    Rules::Layout empty = Rules::layout(300, 24, {}, 120, moreWidth);
    // An assertion that stops the test, because the next line dereferences the optional. In a row
    // 300 wide the own icon starts at 260, so the text runs from 132 to 252.
    ASSERT_TRUE(empty.emptyText);
    EXPECT_EQ(*empty.emptyText, (Rules::Span{260 - 8 - 120, 120}));
    EXPECT_TRUE(empty.shortcuts.empty());
    EXPECT_FALSE(empty.more);
    EXPECT_FALSE(layout.more);
    EXPECT_EQ(layout.hidden, 0u);
}

TEST(MenuBarPreviewRulesTest, ARowTooShortShowsTheBarsFirstIconsAndCountsTheRest) {
    // Room left of the own icon (at 360): 360 points. Slots of 32, dividers
    // of 14, and the count 6 points after the last slot drawn.
    struct Row {
        const char* name;
        std::vector<bool> isDivider;
        std::size_t drawn;
        std::size_t hidden;
    };
    // The count's width depends on how many are hidden, so each number of slots has to be tried
    // with its own count. Eleven of twelve would need 352 + 6 + 34 = 392, more than 360, hence
    // ten. With the divider first, eleven drawn would need 14 + 320 + 6 + 40 = 380, so it stops at
    // ten.
    const Row rows[] = {
        // 11 slots: 352 points, all fit.
        {"eleven fit", std::vector<bool>(11, false), 11, 0},
        // 12 slots: 384. Ten (320) with 6 and "2 more" (34) make 360.
        {"twelve", std::vector<bool>(12, false), 10, 2},
        // 40 slots: nine (288) with 6 and "31 more" (40) make 334; ten would make 366.
        {"forty", std::vector<bool>(40, false), 9, 31},
        // A divider first takes less room: 14 + 9 × 32 = 302, + 6 + 40 = 348.
        {"a divider first", [] {
             std::vector<bool> row(30, false);
             row[0] = true;
             return row;
         }(), 10, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rules::Layout layout = Rules::layout(400, 24, row.isDivider, 120, moreWidth);
        // Has to stop the test on a mismatch: front(), back() and the indexing below need the
        // slots to be there.
        ASSERT_EQ(layout.shortcuts.size(), row.drawn);
        EXPECT_EQ(layout.hidden, row.hidden);
        EXPECT_EQ(layout.ownIcon, (Rules::Span{360, 32}));
        // The first slot drawn is the bar's first, at or right of the row's
        // left edge, and the slots run on without a gap to the count.
        EXPECT_GE(layout.shortcuts.front().x, 0);
        for (std::size_t i = 1; i < layout.shortcuts.size(); ++i) {
            EXPECT_EQ(layout.shortcuts[i].x, layout.shortcuts[i - 1].x + layout.shortcuts[i - 1].width);
        }
        // When everything fits there is no count, so there is no span to measure in the checks
        // that follow.
        if (row.hidden == 0) {
            EXPECT_FALSE(layout.more);
            continue;
        }
        ASSERT_TRUE(layout.more);
        const Rules::Span& last = layout.shortcuts.back();
        EXPECT_EQ(layout.more->x, last.x + last.width + Rules::moreGap);
        // The count ends exactly where the own icon starts. In the row of twelve this uses up the
        // room to the last point, 320 + 6 + 34 = 360, so the first slot starts at 0.
        EXPECT_EQ(layout.more->x + layout.more->width, 360);
        EXPECT_EQ(layout.more->width, moreWidth(row.hidden));
    }
    EXPECT_EQ(Rules::moreText(31), "31 more");
}

TEST(MenuBarPreviewRulesTest, OnlyGnomeShellsPanelIsDarkWhateverTheTheme) {
    using Look = Rules::PanelLook;
    struct Row {
        const char* desktop;
        Look look;
    };
    // The text is a list split at colons, as in XDG_CURRENT_DESKTOP. An entry has to match as a
    // whole, in either case: "gnome" is dark, "GNOMEish" is not. GNOME-Flashback makes the panel
    // themed even with GNOME next to it in the list, and a list that is empty or holds only a
    // colon falls back to themed.
    const Row rows[] = {
        {"GNOME", Look::dark},
        {"ubuntu:GNOME", Look::dark},
        {"gnome", Look::dark},
        {"GNOME-Classic:GNOME", Look::dark},
        {"Pantheon", Look::dark},
        {"GNOME-Flashback:GNOME", Look::themed},
        {"XFCE", Look::themed},
        {"KDE", Look::themed},
        {"X-Cinnamon", Look::themed},
        {"", Look::themed},
        {"GNOMEish", Look::themed},
        {":", Look::themed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.desktop);
        EXPECT_EQ(Rules::panelLook(row.desktop), row.look);
    }
}

TEST(MenuBarPreviewRulesTest, TheFirstUUIDOfADropMovesAndOtherTextIsRefused) {
    const ID<Shortcut> first = ID<Shortcut>::make();
    const ID<Shortcut> second = ID<Shortcut>::make();
    std::string lower = first.uuid.text();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, and plain char may be signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    struct Row {
        const char* name;
        std::string dropped;
        std::optional<ID<Shortcut>> moves;
    };
    // The text is read line by line, and a line counts only if nothing but a UUID is left once the
    // space around it is gone. So "hello" is passed over and the next line is used, while "id "
    // before a UUID on the same line spoils it.
    const Row rows[] = {
        {"a UUID", first.uuid.text(), first},
        {"lower case", lower, first},
        {"not a UUID", "hello", std::nullopt},
        {"nothing", "", std::nullopt},
        {"several lines: the first UUID", "hello\r\n" + first.uuid.text() + "\n" + second.uuid.text(), first},
        {"spaces around it", "  " + second.uuid.text() + " \n", second},
        {"a UUID inside other text", "id " + first.uuid.text(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::movingShortcut(row.dropped), row.moves);
    }
    // What a drag hands out is the same text that movingShortcut reads back in the first row.
    EXPECT_EQ(Rules::dragText(first), first.uuid.text());
}

TEST(MenuBarPreviewRulesTest, OnlyTopLevelShortcutsInThePanelShow) {
    Shortcut hidden = webShortcut("x");
    hidden.isInMenuBar = false;
    Shortcut group = groupShortcut("g", {webShortcut("member")});
    // The group shows as one icon, without its member, and the divider keeps its place with an
    // empty name. Only the shortcut with isInMenuBar off drops out.
    EXPECT_EQ(previewNames(Rules::shown({webShortcut("a"), hidden, group, Shortcut::divider("")})),
              (std::vector<std::string>{"a", "g", ""}));
}

namespace {

// Sets up a store over a bar with A, B, C and D. A test calls show() before it uses strip,
// iconPoint or dropOnto, since strip is null until then.
class MenuBarStripTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        // A failure here skips the test's body but still runs TearDown, which therefore has to
        // cope with a window that was never made.
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        writeBars({{"Work", "library.json"}});
        for (const char* name : {"A", "B", "C", "D"}) {
            Shortcut shortcut = webShortcut(name);
            // The id is kept under the name, so that a test can drop a shortcut by the UUID it has
            // in the store.
            ids[name] = shortcut.id;
            library.shortcuts.push_back(shortcut);
        }
        // Written before makeStore(), so that the file is in place when the store is made.
        write("library.json", library);
        store = makeStore();
    }
    void TearDown() override {
        // The window goes before the store, because the strip inside it was built on a reference
        // to that store.
        if (window) window->destroy();
        window.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    MenuBarStrip& show() {
        // A managed widget belongs to the window it is put in. The strip member is only a plain
        // pointer to it and is not valid once the window is gone.
        strip = Gtk::make_managed<MenuBarStrip>(*store, icons);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 160);
        window->set_child(*strip);
        window->present();
        // The layout is computed from the widget's width, which is 0 until GTK has allocated it,
        // so the main loop has to run before any point is worked out.
        iterateUntil([&] { return strip->preview().get_width() > 0; });
        return *strip;
    }
    // Reads the store, not the preview, so shortcuts kept out of the panel are listed too.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const Shortcut& shortcut : store->library().shortcuts) names.push_back(shortcut.name);
        return names;
    }
    // The middle of the shown icon at that index.
    std::pair<double, double> iconPoint(std::size_t index) {
        // The layout is asked for anew on each call, since it changes with the shortcuts. The
        // index counts icons shown in the preview, and at() throws if there is no such icon.
        Rules::Layout layout = strip->preview().currentLayout();
        const Rules::Span& slot = layout.shortcuts.at(index);
        return {slot.x + slot.width / 2, MenuBarPreview::inset + Rules::thickness / 2};
    }
    // The result says whether the drop was accepted, not whether it moved something.
    bool dropOnto(std::size_t index, const std::string& text) {
        auto [x, y] = iconPoint(index);
        return strip->preview().dropAt(text, x, y);
    }

    Library library;
    std::map<std::string, ID<Shortcut>> ids;
    std::unique_ptr<LibraryStore> store;
    IconRenderer icons;
    MenuBarStrip* strip = nullptr;
    std::unique_ptr<Gtk::Window> window;
};

} // namespace

TEST_F(MenuBarStripTest, DropsOntoAnIconReorderTheWholeTopLevel) {
    struct Row {
        const char* name;
        std::vector<std::string> before;
        const char* moving;
        const char* onto;
        std::vector<std::string> after;
    };
    // In both rows the moved shortcut ends just before its target. With A taken out, C slides from
    // index 2 to 1 and A goes in at 1. With D taken out, B stays at 1 and D goes in there.
    const Row rows[] = {
        {"leftwards takes the target's place", {"A", "B", "C", "D"}, "A", "C", {"B", "A", "C", "D"}},
        {"rightwards lands just before it", {"A", "B", "C", "D"}, "D", "B", {"A", "D", "B", "C"}},
    };
    show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts back A, B, C, D with their old ids, so a row does not start from the order the row
        // before it left.
        store->mutate([&](Library& shown) { shown = library; });
        // The search below has no end check, so a row's onto must be one of the names in its
        // before. All four are in the panel, so the index found is also the preview's.
        std::size_t onto = 0;
        while (row.before[onto] != row.onto) ++onto;
        EXPECT_TRUE(dropOnto(onto, ids[row.moving].uuid.text()));
        EXPECT_EQ(order(), row.after);
    }
}

TEST_F(MenuBarStripTest, IconsOutOfThePanelKeepTheirPlaceInTheTopLevel) {
    // A, x, B with x out of the panel: the mock shows A, B.
    store->mutate([&](Library& shown) {
        // B is the one renamed to x and taken out, which leaves A and C in the preview. C is thus
        // at 1 there but at 2 in the top level.
        shown.shortcuts = {library.shortcuts[0], library.shortcuts[1], library.shortcuts[2]};
        shown.shortcuts[1].isInMenuBar = false;
        shown.shortcuts[1].name = "x";
    });
    show();
    EXPECT_EQ(previewNames(strip->preview().shortcuts()), (std::vector<std::string>{"A", "C"}));
    // Index 0 is A. C leaves the end of A, x, C and goes in before A, while x stays right behind
    // A.
    EXPECT_TRUE(dropOnto(0, ids["C"].uuid.text()));
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "x"}));
}

TEST_F(MenuBarStripTest, ADropThatMovesNothingIsRefusedOrWritesNothing) {
    show();
    // Let the store's first write, if any, happen, then watch the file.
    advance(*store, 1);
    const std::optional<std::string> before = readText(file("library.json"));
    // This shortcut is never added to the library, so its id is a valid UUID that matches nothing
    // at the top level.
    Shortcut member = webShortcut("member");
    EXPECT_FALSE(dropOnto(1, "hello")) << "no UUID: refused";
    EXPECT_TRUE(dropOnto(1, ids["B"].uuid.text())) << "onto itself: accepted";
    EXPECT_TRUE(dropOnto(1, member.id.uuid.text())) << "not at the top level: accepted";
    // The clock is moved on once more before the file is read, so that a write still waiting for
    // its time would show up in the comparison.
    advance(*store, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(readText(file("library.json")), before);
}

TEST_F(MenuBarStripTest, ShowsTheCaptionsAndHighlightsTheEditedIcon) {
    MenuBarStrip& shown = show();
    EXPECT_TRUE(shown.get_visible());
    EXPECT_FALSE(shown.noneLabel().get_visible());
    EXPECT_FALSE(shown.warningLine().get_visible());

    // Clicking an icon opens its shortcut; the edited one is highlighted.
    std::vector<std::string> edited;
    // Records each call, so the list also proves that a click beside the icons calls nothing.
    shown.onEdit = [&](const Shortcut& shortcut) { edited.push_back(shortcut.name); };
    auto [x, y] = iconPoint(2);
    shown.preview().clickAt(x, y);
    // The icons stand at the right edge, so the top left corner is clear of them and the list must
    // still hold C alone.
    shown.preview().clickAt(1, 1);
    EXPECT_EQ(edited, (std::vector<std::string>{"C"}));
    shown.setEditing(ids["C"]);
    EXPECT_EQ(shown.preview().editing(), ids["C"]);
    EXPECT_EQ(shown.preview().tipAt(x, y), "C");
    // The look is set by hand for both pictures, so they do not depend on the desktop the tests
    // run under.
    shown.preview().setLook(Rules::PanelLook::themed);
    saveManagerShot(*window, "panel-strip");
    shown.preview().setLook(Rules::PanelLook::dark);
    saveManagerShot(*window, "panel-strip-gnome");
    Rules::Layout layout = shown.preview().currentLayout();
    EXPECT_EQ(shown.preview().tipAt(layout.ownIcon.x + 1, y), MenuBarPreview::ownIconTip);
    EXPECT_EQ(shown.preview().tipAt(layout.shortcuts.front().x - 1, y), "") << "left of the tray: nothing";
    // An icon hands out its own UUID as the drag's text, the form a drop takes. The own icon is no
    // shortcut and cannot be dragged.
    EXPECT_EQ(shown.preview().dragAt(x, y), ids["C"].uuid.text());
    EXPECT_FALSE(shown.preview().dragAt(layout.ownIcon.x + 1, y));

    // Eight icons show no warning, nine do.
    store->mutate([&](Library& shown) {
        // The four from SetUp and these four make eight. Inside the lambda, shown is the library
        // and hides the strip of the same name.
        for (int i = 0; i < 4; ++i) shown.add(webShortcut("more" + std::to_string(i)));
    });
    EXPECT_FALSE(shown.warningLine().get_visible());
    // The ninth is a divider, so dividers count towards the warning just as icons do. Being added
    // last, it is also the last slot in the layout.
    store->mutate([&](Library& shown) { shown.add(Shortcut::divider("")); });
    EXPECT_TRUE(shown.warningLine().get_visible());
    EXPECT_EQ(shown.preview().currentLayout().shortcuts.back().width, 14) << "a divider's slot";
    saveManagerShot(*window, "panel-strip-full");

    // All out of the panel: the caption, no warning, no icons.
    store->mutate([&](Library& shown) {
        // The shortcuts stay in the library here, so the strip remains visible with its caption.
        // Only an empty top level, as below, hides the strip itself.
        for (Shortcut& shortcut : shown.shortcuts) shortcut.isInMenuBar = false;
    });
    EXPECT_TRUE(shown.noneLabel().get_visible());
    EXPECT_FALSE(shown.warningLine().get_visible());
    EXPECT_TRUE(shown.preview().currentLayout().emptyText);

    // No top-level shortcut: no strip at all.
    store->mutate([&](Library& shown) { shown.shortcuts.clear(); });
    EXPECT_FALSE(shown.get_visible());
}

TEST_F(MenuBarStripTest, DrawsThePanelAsTheDesktopDoesWhateverTheAppsTheme) {
    MenuBarStrip& shown = show();
    shown.preview().setLook(Rules::PanelLook::themed);
    auto settings = Gtk::Settings::get_default();
    // These settings are shared by the whole process, so the old value is kept and put back at the
    // end for the tests that follow.
    const bool wasDark = settings->property_gtk_application_prefer_dark_theme().get_value();
    // The panel's ground at the strip's left end, clear of the icons.
    auto groundOf = [&](bool desktopDark, bool appDark) {
        // The app's theme and the desktop's are set apart from each other: the first through GTK's
        // settings, the second through the icon renderer. Only the second may change the ground.
        settings->property_gtk_application_prefer_dark_theme().set_value(appDark);
        icons.setDarkAppearance(desktopDark);
        const int width = shown.preview().get_width();
        const int height = shown.preview().get_height();
        auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
        shown.preview().paint(Cairo::Context::create(surface), width, height);
        // Cairo needs a flush before the pixels are read directly, or drawing still pending might
        // be missing.
        surface->flush();
        // The row halfway down, then four pixels of four bytes each from the left.
        const unsigned char* pixel = surface->get_data() + (height / 2) * surface->get_stride() + 4 * 4;
        // ARGB32 is stored as a native 32-bit number, so on a little-endian machine the bytes run
        // blue, green, red, alpha. Reading 2, 1, 0 gives red, green, blue.
        return std::array<int, 3>{pixel[2], pixel[1], pixel[0]};
    };
    struct Case {
        const char* name;
        bool desktopDark;
        bool appDark;
        std::array<int, 3> ground;
    };
    for (const Case& c : {Case{"light desktop, light app", false, false, {0xf6, 0xf5, 0xf4}},
                          Case{"light desktop, dark app", false, true, {0xf6, 0xf5, 0xf4}},
                          Case{"dark desktop, light app", true, false, {0x30, 0x30, 0x30}},
                          Case{"dark desktop, dark app", true, true, {0x30, 0x30, 0x30}}}) {
        // A mismatch does not stop the test, so the settings below are put back all the same.
        EXPECT_EQ(groundOf(c.desktopDark, c.appDark), c.ground) << c.name;
    }
    settings->property_gtk_application_prefer_dark_theme().set_value(wasDark);
    icons.setDarkAppearance(false);
}

