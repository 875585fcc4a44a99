// The panel browser's rules without a display: key commands, zoom steps,
// when edits are written, sizes, the resize zones and the page cache.
#include "Features/Browser/BrowserKeyCommands.hpp"
#include "Features/Browser/PanelPageCache.hpp"
#include "Features/Browser/PanelRules.hpp"
#include "Features/Browser/ResizeOverlayView.hpp"

#include "BrowserTesting.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <cstdlib>

#include <string>

using namespace vellquin;

namespace {

using Command = BrowserKeyCommands::Command;

// X11's Mod2, which Num Lock sets on most keyboards.
constexpr unsigned numLock = 1u << 4;

// The rows keep their modifiers as plain unsigned bits, since C++ does not turn an or-ed integer
// back into GDK's enum by itself. The cast is made here, at the one place where a row reaches the
// command.
GdkModifierType mods(unsigned bits) { return static_cast<GdkModifierType>(bits); }

} // namespace

// Each row gives a key value and a modifier state as the keyboard would deliver them, and the
// whole answer is compared. Control, Shift, Alt, Super and Caps Lock count as modifiers, so one
// too many gives no command, while Num Lock and a held mouse button are left out of the match.
TEST(BrowserKeyCommandsTest, MapsKeysWithExactlyTheirModifiers) {
    const unsigned ctrl = GDK_CONTROL_MASK;
    const unsigned shift = GDK_SHIFT_MASK;
    // Caps Lock is not ignored as Num Lock is: Escape has the same key value with it, yet that row
    // expects no command.
    const unsigned caps = GDK_LOCK_MASK;
    struct Row {
        const char* name;
        guint keyval;
        unsigned state;
        // In these rows this flag decides only about Escape. The F6 rows that expect a command
        // pass false and still get switchPane.
        bool allowsEscape;
        // Empty means that the key is no command of the browser.
        std::optional<Command> expected;
    };
    // A key value already has Shift applied, so Ctrl+Shift+G has to be listed with the capital G
    // and the shift bit together. Plus is taken with and without Shift, because keyboard layouts
    // differ in how it is typed.
    const Row rows[] = {
        {"Ctrl+L", GDK_KEY_l, ctrl, true, Command::focusAddress},
        {"Ctrl+R", GDK_KEY_r, ctrl, true, Command::reload},
        {"Ctrl+[", GDK_KEY_bracketleft, ctrl, true, Command::goBack},
        {"Ctrl+]", GDK_KEY_bracketright, ctrl, true, Command::goForward},
        {"Ctrl+W", GDK_KEY_w, ctrl, true, Command::close},
        {"Ctrl+F", GDK_KEY_f, ctrl, true, Command::find},
        {"Ctrl+G", GDK_KEY_g, ctrl, true, Command::findNext},
        {"Ctrl+Shift+G arrives as a capital", GDK_KEY_G, ctrl | shift, true, Command::findPrevious},
        {"Ctrl+=", GDK_KEY_equal, ctrl, true, Command::zoomIn},
        {"Ctrl++", GDK_KEY_plus, ctrl, true, Command::zoomIn},
        {"Ctrl+Shift+=", GDK_KEY_plus, ctrl | shift, true, Command::zoomIn},
        {"Ctrl+-", GDK_KEY_minus, ctrl, true, Command::zoomOut},
        {"Ctrl+Shift+- is an underscore", GDK_KEY_underscore, ctrl | shift, true, std::nullopt},
        {"Ctrl+0", GDK_KEY_0, ctrl, true, Command::actualSize},
        {"Ctrl with the keypad's 0", GDK_KEY_KP_0, ctrl, true, std::nullopt},
        {"Ctrl+P", GDK_KEY_p, ctrl, true, Command::print},
        {"Ctrl+T", GDK_KEY_t, ctrl, true, Command::newTab},
        {"Ctrl+Q, which the page would keep from the app", GDK_KEY_q, ctrl, true, Command::quit},
        {"Ctrl+Tab", GDK_KEY_Tab, ctrl, true, Command::nextTab},
        {"Ctrl+Page Down", GDK_KEY_Page_Down, ctrl, true, Command::nextTab},
        {"Ctrl+Page Up", GDK_KEY_Page_Up, ctrl, true, Command::previousTab},
        {"Ctrl+Shift+Tab arrives as the left tab", GDK_KEY_ISO_Left_Tab, ctrl | shift, true, Command::previousTab},
        {"Tab alone stays with the focus", GDK_KEY_Tab, 0, true, std::nullopt},
        {"Ctrl+Alt+Tab", GDK_KEY_Tab, ctrl | GDK_ALT_MASK, true, std::nullopt},
        {"Alt+Left", GDK_KEY_Left, GDK_ALT_MASK, true, Command::goBack},
        {"Alt+Right", GDK_KEY_Right, GDK_ALT_MASK, true, Command::goForward},
        {"Alt+Right with Num Lock", GDK_KEY_Right, GDK_ALT_MASK | numLock, true, Command::goForward},
        {"Alt+D", GDK_KEY_d, GDK_ALT_MASK, true, Command::focusAddress},
        {"Alt+D with Num Lock", GDK_KEY_d, GDK_ALT_MASK | numLock, true, Command::focusAddress},
        {"Alt+Shift+D", GDK_KEY_D, GDK_ALT_MASK | shift, true, std::nullopt},
        {"Ctrl+D stays with the page", GDK_KEY_d, ctrl, true, std::nullopt},
        {"F6", GDK_KEY_F6, 0, false, Command::switchPane},
        {"Shift+F6", GDK_KEY_F6, shift, false, Command::switchPane},
        {"F6 with Num Lock", GDK_KEY_F6, numLock, false, Command::switchPane},
        {"Ctrl+F6", GDK_KEY_F6, ctrl, true, std::nullopt},
        {"Alt+F6", GDK_KEY_F6, GDK_ALT_MASK, true, std::nullopt},
        {"Left alone stays with the page", GDK_KEY_Left, 0, true, std::nullopt},
        {"Ctrl+Left stays with the page", GDK_KEY_Left, ctrl, true, std::nullopt},
        {"Alt+Shift+Left", GDK_KEY_Left, GDK_ALT_MASK | shift, true, std::nullopt},
        {"Ctrl+Shift+R", GDK_KEY_R, ctrl | shift, true, std::nullopt},
        {"Ctrl+Alt+R", GDK_KEY_r, ctrl | GDK_ALT_MASK, true, std::nullopt},
        {"Ctrl+Super+R", GDK_KEY_r, ctrl | GDK_SUPER_MASK, true, std::nullopt},
        {"Ctrl+R with Caps Lock", GDK_KEY_R, ctrl | caps, true, std::nullopt},
        {"Ctrl+R with Num Lock", GDK_KEY_r, ctrl | numLock, true, Command::reload},
        {"Ctrl+Shift+G with Num Lock", GDK_KEY_G, ctrl | shift | numLock, true, Command::findPrevious},
        {"R alone", GDK_KEY_r, 0, true, std::nullopt},
        {"Shift+R", GDK_KEY_R, shift, true, std::nullopt},
        {"Ctrl+C stays with the page", GDK_KEY_c, ctrl, true, std::nullopt},
        {"Ctrl with a key without a character", GDK_KEY_F5, ctrl, true, std::nullopt},
        {"Escape", GDK_KEY_Escape, 0, true, Command::escape},
        {"Escape with Num Lock", GDK_KEY_Escape, numLock, true, Command::escape},
        {"Escape not allowed", GDK_KEY_Escape, 0, false, std::nullopt},
        {"Shift+Escape", GDK_KEY_Escape, shift, true, std::nullopt},
        {"Escape with Caps Lock", GDK_KEY_Escape, caps, true, std::nullopt},
        {"a mouse button held counts for nothing", GDK_KEY_r, ctrl | GDK_BUTTON1_MASK, true, Command::reload},
    };
    for (const Row& row : rows) {
        // The trace puts the row's name into a failure, and EXPECT lets the rows after it run as
        // well.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserKeyCommands::command(row.keyval, mods(row.state), row.allowsEscape), row.expected);
    }
}

// The result has two levels. Empty outside means there is nothing to record, full outside but
// empty inside means the page follows the app's zoom again, and a number inside is the page's own
// zoom. For example, zooming in from 1.0 reaches 1.1, and with the app at 1.1 that is recorded as
// following the app.
TEST(PanelRulesTest, ZoomKeysRecordTheNextStepOrNothing) {
    struct Row {
        const char* name;
        Command command;
        // This need not be one of the steps: zooming in from 1.3 goes to the next step above it,
        // 1.5.
        double current;
        // The app's zoom decides how a result is recorded. Actual size from 2.0 is a zoom of its
        // own, 1.0, while the app is at 1.25, but follows the app when that is at 1.0 too.
        double appZoom;
        std::optional<std::optional<double>> expected;
    };
    // The in_place form fills the outer optional with an empty inner one. Built from a bare
    // nullopt, the outer one would be empty, which stands for nothing to record.
    const std::optional<std::optional<double>> appWide(std::in_place, std::nullopt);
    // The rows at 3.0 and 0.5 are the two ends of the steps, where a further key changes nothing.
    // Actual size at 1.0 also records nothing, even with the app at 1.25, because the page is
    // there already.
    const Row rows[] = {
        {"in to the app's zoom follows it again", Command::zoomIn, 1.0, 1.1, appWide},
        {"in past the last step", Command::zoomIn, 3.0, 1.0, std::nullopt},
        {"out from 1.0", Command::zoomOut, 1.0, 1.0, std::optional<double>(0.9)},
        {"out at the first step", Command::zoomOut, 0.5, 1.0, std::nullopt},
        {"in from between steps", Command::zoomIn, 1.3, 1.0, std::optional<double>(1.5)},
        {"actual size at 1.0", Command::actualSize, 1.0, 1.25, std::nullopt},
        {"actual size with the app at 1.0", Command::actualSize, 2.0, 1.0, appWide},
        {"actual size with the app elsewhere", Command::actualSize, 2.0, 1.25, std::optional<double>(1.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both levels are compared, so following the app and recording nothing do not pass for
        // each other.
        EXPECT_EQ(PanelRules::zoomChange(row.command, row.current, row.appZoom), row.expected);
    }
}

TEST(PanelRulesTest, OnlyAccountOpenWithAndMenuBarEditsAreWrittenWhileShown) {
    using Kind = ShortcutChange::Kind;
    // The kinds are listed by hand. A new kind is not checked until it is added here, and to the
    // line below if it is written at once.
    for (Kind kind : {Kind::openMode, Kind::account, Kind::browser, Kind::userAgent, Kind::pageAppearance,
                      Kind::blocksAds, Kind::reloadsOnOpen, Kind::keepsPlaying, Kind::staysOnTop, Kind::popoverSize,
                      Kind::windowSize, Kind::newWindowLinks, Kind::pageZoom, Kind::openWith, Kind::showInMenuBar}) {
        // A failure names the kind by its number, so it has to be counted off in the enum.
        SCOPED_TRACE(static_cast<int>(kind));
        const bool atOnce = kind == Kind::account || kind == Kind::openWith || kind == Kind::showInMenuBar;
        EXPECT_EQ(PanelRules::writesAtOnce(kind), atOnce);
    }
}

// Three steps are checked apart: explicitSize bounds a size by fixed limits without looking at a
// screen, limit turns a screen into the largest size allowed on it, and shownSize fits a size into
// that.
TEST(PanelRulesTest, SizesAreRaisedToTheMinimumAndKeptOnTheScreen) {
    // The width 200 is raised to 320, while the height 5000 stays although few screens hold it.
    // Fitting it is left to shownSize.
    EXPECT_EQ(PanelRules::explicitSize(ContentSize(200, 5000)), ContentSize(320, 5000));
    // The upper bound cuts 200000 down to 100000.
    EXPECT_EQ(PanelRules::explicitSize(ContentSize(800, 200000)), ContentSize(800, 100000));
    // The width passes through and the height loses 40: 900 becomes 860.
    const ContentSize onScreen = PanelRules::limit(ContentSize(1920, 900));
    EXPECT_EQ(onScreen, ContentSize(1920, 860));
    // The size kept above as 5000 high is cut to the screen's 860 only here, when shown.
    EXPECT_EQ(PanelRules::shownSize(ContentSize(320, 5000), onScreen), ContentSize(320, 860));
    // With no screen given there is still a limit, which fits a 4000 by 4000 screen less the same
    // 40 of height.
    EXPECT_EQ(PanelRules::limit(std::nullopt), ContentSize(4000, 3960));
    // The minimum wins over a screen smaller than it.
    EXPECT_EQ(PanelRules::shownSize(ContentSize(100, 100), PanelRules::limit(ContentSize(300, 200))),
              ContentSize(320, 240));
    EXPECT_EQ(PanelRules::shownSize(ContentSize(390, 760), onScreen), ContentSize(390, 760));
}

// The view is 400 by 300 and y grows downwards. An edge reaches further along a corner than in the
// middle: at x 5, y 285 is 15 from the bottom and counts as the corner, while y 280 is 20 away and
// is the left edge alone.
TEST(ResizeOverlayViewTest, ZonesAreEdgeBandsAndCorners) {
    using View = ResizeOverlayView;
    const double width = 400;
    const double height = 300;
    // Top is not among the default handles, so the rows that need it pass this set.
    const View::Handles all = View::left | View::right | View::bottom | View::top;
    struct Row {
        const char* name;
        // The point may lie outside the view: -1 still belongs to the left edge, -2 does not.
        double x;
        double y;
        // An edge missing from this set gives no zone, however near the point is.
        View::Handles handles;
        View::Handles expected;
    };
    const Row rows[] = {
        {"5 above the bottom edge", 200, 295, View::defaultHandles, View::bottom},
        {"5 below the top edge is not a handle", 200, 5, View::defaultHandles, 0},
        {"the middle", 200, 150, View::defaultHandles, 0},
        {"bottom-left corner", 5, 285, View::defaultHandles, View::left | View::bottom},
        {"20 above the bottom is the left edge only", 5, 280, View::defaultHandles, View::left},
        {"along the bottom near the right", 385, 295, View::defaultHandles, View::right | View::bottom},
        {"one left of the view", -1, 150, View::defaultHandles, View::left},
        {"two left of the view", -2, 150, View::defaultHandles, 0},
        {"on the right edge", 400, 150, View::defaultHandles, View::right},
        {"one right of the view", 401, 150, View::defaultHandles, 0},
        {"top-left corner with every handle", 15, 5, all, View::left | View::top},
        {"no handles", 5, 295, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(View::zone(row.x, row.y, width, height, row.handles), row.expected);
    }
}

// A zone names at most one window edge or corner. Where opposite bits are both set, left is taken
// before right and bottom before top, so edge and cursor agree for any such mix listed here.
TEST(ResizeOverlayViewTest, ZonesDragTheirWindowEdge) {
    using View = ResizeOverlayView;
    struct Row {
        const char* name;
        View::Handles zone;
        // Empty for zone 0, where there is no edge to drag.
        std::optional<Gdk::SurfaceEdge> edge;
        // Opposite sides share a cursor, and so do opposite corners: bottom-right and top-left
        // both give nwse-resize.
        std::string cursor;
    };
    const Row rows[] = {
        {"none", 0, std::nullopt, "default"},
        {"left", View::left, Gdk::SurfaceEdge::WEST, "ew-resize"},
        {"right", View::right, Gdk::SurfaceEdge::EAST, "ew-resize"},
        {"bottom", View::bottom, Gdk::SurfaceEdge::SOUTH, "ns-resize"},
        {"top", View::top, Gdk::SurfaceEdge::NORTH, "ns-resize"},
        {"bottom-left", View::left | View::bottom, Gdk::SurfaceEdge::SOUTH_WEST, "nesw-resize"},
        {"bottom-right", View::right | View::bottom, Gdk::SurfaceEdge::SOUTH_EAST, "nwse-resize"},
        {"top-left", View::left | View::top, Gdk::SurfaceEdge::NORTH_WEST, "nwse-resize"},
        {"left decides over right", View::left | View::right, Gdk::SurfaceEdge::WEST, "ew-resize"},
        {"bottom decides over top", View::bottom | View::top, Gdk::SurfaceEdge::SOUTH, "ns-resize"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(View::edge(row.zone), row.edge);
        EXPECT_EQ(View::cursorName(row.zone), row.cursor);
    }
}

// The real pointer on a window at the display's top left: a click on an
// edge that moves nothing reports no size; a drag reports the new one.
TEST(ResizeOverlayViewTest, OnlyADragThatResizesReportsASize) {
    vellquin::testing::startWebViews();
    Gtk::Window window;
    Gtk::Overlay content;
    Gtk::Box page;
    // The overlay container takes its size from this child, so the request makes the resize view
    // 300 wide.
    page.set_size_request(300, 200);
    content.set_child(page);
    auto* overlay = Gtk::make_managed<ResizeOverlayView>();
    content.add_overlay(*overlay);
    // Without a title bar the content starts at the window's corner, so the display positions
    // given to xdotool are also positions in the view.
    window.set_decorated(false);
    window.set_child(content);
    window.present();
    // A widget has no width before its first layout, and the pointer positions below count on 300.
    ASSERT_TRUE(vellquin::testing::spinUntil([&] { return overlay->get_width() == 300; }));
    std::vector<ContentSize> reported;
    overlay->onResizeEnded = [&](ContentSize size) { reported.push_back(size); };
    // The command succeeds only with exit status 0, so a missing xdotool stops the test at the
    // first ASSERT.
    auto run = [](const std::string& command) { return std::system(("xdotool " + command).c_str()) == 0; };
    // The pointer's events have come to GTK, a frame has passed (which
    // hands on motion held for it) and what they set off has run.
    auto settle = [&window] {
        EXPECT_TRUE(vellquin::testing::xRoundTrip());
        EXPECT_TRUE(vellquin::testing::nextFrame(GTK_WIDGET(window.gobj())));
        EXPECT_TRUE(vellquin::testing::untilIdle());
    };

    // Position 296 is 4 inside the right edge, so the press lands in the right zone, and the
    // button is released without any motion between.
    ASSERT_TRUE(run("mousemove 296 100 click 1"));
    settle();
    // Motion after the release would show a resize that was still held.
    ASSERT_TRUE(run("mousemove 200 100"));
    settle();
    EXPECT_TRUE(reported.empty());
    EXPECT_FALSE(overlay->isResizing());

    // The button goes down alone and is given time to settle, so the drag has begun before the
    // pointer moves.
    ASSERT_TRUE(run("mousemove 296 100 mousedown 1"));
    settle();
    // This is 50 to the right of the press, which should widen the 300 wide window.
    ASSERT_TRUE(run("mousemove 346 100"));
    settle();
    ASSERT_TRUE(run("mouseup 1"));
    settle();
    ASSERT_TRUE(run("mousemove 200 100"));
    EXPECT_TRUE(vellquin::testing::spinUntil([&] { return !reported.empty(); }));
    // The EXPECT above does not end the test, and back() on an empty vector is undefined.
    if (!reported.empty()) {
        // Only growth is asked for, not an exact width.
        EXPECT_GT(reported.back().width, 300);
    }
    window.hide();
}

// The cache keeps its ids from oldest to most recent. Both overflow and allBut only name the pages
// that should go; nothing leaves before remove is called, which is why the same nine entries can
// be asked about several times here.
TEST(PanelPageCacheTest, TheOldestUnprotectedPagesFallOutPastEight) {
    std::vector<ID<Shortcut>> ids;
    for (int i = 0; i < 11; ++i) ids.push_back(ID<Shortcut>::make());
    PanelPageCache<int> cache;
    for (int i = 0; i < 8; ++i) cache.insert(ids[i], i);
    // Eight pages are exactly the limit, so nothing is over it yet.
    EXPECT_TRUE(cache.overflow({ids[7]}).empty());

    // A page used again counts as recent.
    cache.touch(ids[0]);
    // The order is now 1 to 7, then 0, then 8. Nine pages are one too many, so one id is named,
    // and the oldest is ids[1] and not the touched ids[0].
    cache.insert(ids[8], 8);
    EXPECT_EQ(cache.overflow({ids[8]}), std::vector<ID<Shortcut>>{ids[1]});
    // A protected oldest page makes the next one go.
    EXPECT_EQ(cache.overflow({ids[8], ids[1]}), std::vector<ID<Shortcut>>{ids[2]});

    // With more than eight protected, none goes.
    std::unordered_set<ID<Shortcut>> everything(ids.begin(), ids.begin() + 9);
    EXPECT_TRUE(cache.overflow(everything).empty());

    // Pressure keeps only the kept ones, oldest first for the rest.
    EXPECT_EQ(cache.allBut({ids[2], ids[3], ids[4], ids[5], ids[6], ids[7], ids[8]}),
              (std::vector<ID<Shortcut>>{ids[1], ids[0]}));

    // Removing hands the page back to the caller, and a second removal of the same id gives an
    // empty answer.
    ASSERT_EQ(cache.remove(ids[1]), std::optional<int>(1));
    EXPECT_FALSE(cache.contains(ids[1]));
    EXPECT_EQ(cache.remove(ids[1]), std::nullopt);
    EXPECT_EQ(cache.size(), cache.ids().size());
    // Replacing a page keeps one entry and makes it recent.
    cache.insert(ids[2], 20);
    EXPECT_EQ(*cache.find(ids[2]), 20);
    EXPECT_EQ(cache.ids().back(), ids[2]);
    // Nine were inserted and one removed; the replaced page added none.
    EXPECT_EQ(cache.size(), 8u);
}
