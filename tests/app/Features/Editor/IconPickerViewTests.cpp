// The icon picker on a real display over a draft: the tab it opens on, the
// grids over the whole catalogues with only the cells in view made, the
// chips and the search, every tab's writes and the tint row. Set
// VELLQUIN_EDITOR_SHOT to a folder to keep a screenshot of each tab.
#include "Features/Editor/IconPickerView.hpp"

#include "Features/Editor/ColourSwatches.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Library/IconCatalog.hpp"
#include "support/ManualExecutor.hpp"

#include "DraftFixtures.hpp"
#include "WindowShot.hpp"
#include "app/Features/Icons/LoopbackServer.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "app/UI/PersonInput.hpp"
#include "UI/SymbolRegistry.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>


using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Tab = IconPickerView::Tab;

// Each test shows a picker over its own draft. The executor is driven by hand, so delayed work
// runs when a test says so and not by the clock.
class IconPickerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run"; }
    // Also called by hand between the rows of a table, so it has to cope with a second run: after
    // the reset the window is null and nothing is left to destroy.
    void TearDown() override {
        if (window) window->destroy();
        window.reset();
    }

    IconPickerView& show(ShortcutDraft& draft) {
        window = std::make_unique<Gtk::Window>();
        // Managed, so the window that takes it as child owns it; the picker pointer must not be
        // used once the window is gone.
        picker = Gtk::make_managed<IconPickerView>(draft, icons, executor);
        window->set_child(*picker);
        window->present();
        iterateUntil([this] { return picker->get_mapped(); });
        settle();
        return *picker;
    }

    // Lets the grids lay out what is in view.
    void settle() {
        // Queued work runs first because it may change what the grids hold; the frame waited for
        // afterwards then shows the result.
        executor.runPending();
        drawnOnce(*window);
    }

    void shoot(const std::string& name) {
        settle();
        EXPECT_TRUE(shootWindow(*window, "picker-" + name));
    }

    // Emits the signal directly, with no pointer or focus needed. This also gets past an
    // insensitive button, so tests check get_sensitive separately where it matters.
    static void press(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

    static Shortcut withIcon(std::optional<IconOverride> icon) {
        Shortcut shortcut = draftOfKind(Target::Kind::app, "Calculator");
        shortcut.icon = std::move(icon);
        return shortcut;
    }

    // The picker is given references to icons and executor. Both are declared before window and so
    // are destroyed after it.
    IconRenderer icons;
    ManualExecutor executor;
    std::unique_ptr<Gtk::Window> window;
    IconPickerView* picker = nullptr;
};

} // namespace

// Each row stores an icon and opens a fresh picker. The button that takes the icon off is
// sensitive exactly in the rows with an icon, and the tint row is missing on the Emoji tab alone.
TEST_F(IconPickerTest, OpensOnTheTabOfTheStoredIconWithItsFields) {
    struct Row {
        const char* name;
        std::optional<IconOverride> icon;
        Tab tab;
        const char* letters;
        const char* address;
        bool useIt;
    };
    const Row rows[] = {
        {"no icon", std::nullopt, Tab::none, "", "", false},
        {"a symbol", IconOverride::symbol("star"), Tab::symbol, "", "", true},
        {"letters named like a symbol stay letters", IconOverride::emoji("car"), Tab::letter, "car", "", true},
        {"an emoji", IconOverride::emoji("🚀"), Tab::emoji, "", "", true},
        {"a picture", IconOverride::image(*URL::parse("https://example.com/a.png")), Tab::image, "",
         "https://example.com/a.png", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(withIcon(row.icon));
        IconPickerView& view = show(*draft);
        EXPECT_EQ(view.tab(), row.tab);
        EXPECT_TRUE(view.segment(row.tab).get_active());
        EXPECT_EQ(view.lettersField().get_text(), row.letters);
        EXPECT_EQ(view.addressField().get_text(), row.address);
        EXPECT_EQ(view.useItButton().get_sensitive(), row.useIt);
        EXPECT_EQ(view.showsTintRow(), row.tab != Tab::emoji);
        EXPECT_EQ(view.showsColours(), row.tab == Tab::symbol || row.tab == Tab::letter);
        shoot(std::string(IconPickerRules::title(row.tab)));
        // Closes this row's window while its draft, a local of the loop body, still exists. The
        // next row then starts with no window.
        TearDown();
    }
}

TEST_F(IconPickerTest, GridsOfferTheWholeCataloguesButMakeOnlyTheCellsInView) {
    // The first emoji of the catalogue is stored so that its marked cell is in view without any
    // scrolling.
    const std::string first = IconCatalog::emoji(std::nullopt).front();
    auto draft = openDraft(withIcon(IconOverride::emoji(first)));
    IconPickerView& view = show(*draft);
    EXPECT_EQ(view.tab(), Tab::emoji);
    EXPECT_EQ(view.emojiCells().size(), 1213u);
    // GTK keeps a window of rows around the view, not a cell per emoji.
    const std::size_t made = view.emojiCellsMade();
    EXPECT_GT(made, 0u);
    // The bound is half the catalogue, 606 cells, loose enough not to depend on the exact window
    // size while still ruling out one cell per emoji.
    EXPECT_LT(made, 1213u / 2);
    EXPECT_EQ(view.markedCells(), (std::vector<std::string>{first}));
    // The symbol tab has not been shown yet, so its grid has made nothing.
    EXPECT_EQ(view.symbolCellsMade(), 0u);

    // Scrolling to the end recycles the cells rather than making all of them.
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(view.emojiGrid().get_parent());
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    // Small steps with a drawn frame after each make the grid bind the rows in between, which one
    // jump to the end would skip. The upper end is read anew on every turn because GTK can correct
    // its estimate of the height while scrolling.
    for (double at = 0; at <= adjustment->get_upper(); at += 200) {
        adjustment->set_value(at);
        settle();
    }
    // The slack of 40 allows for a few more cells at other scroll positions; making them all would
    // overshoot it by far.
    EXPECT_LE(view.emojiCellsMade(), made + 40);

    view.showTab(Tab::symbol);
    settle();
    EXPECT_EQ(view.symbolCells().size(), 143u);
    EXPECT_EQ(view.symbolCells(), IconCatalog::allNames());
    EXPECT_GT(view.symbolCellsMade(), 0u);
    // The symbols are few enough that the grid may make them all, so the bound is the full count
    // and not a fraction of it.
    EXPECT_LE(view.symbolCellsMade(), 143u);
}

TEST_F(IconPickerTest, SymbolSearchChipsAndCells) {
    auto draft = openDraft(withIcon(IconOverride::symbol("star")));
    IconPickerView& view = show(*draft);

    // A group, then typing: All again, every symbol searched.
    const IconCatalog::Group& group = IconCatalog::groups().at(1);
    // The chips start with one for all symbols, so the chip at 2 belongs to the group at 1.
    press(*view.chips(Tab::symbol).at(2));
    EXPECT_EQ(view.symbolCategory(), group.name);
    EXPECT_EQ(view.symbolCells(), group.names);
    view.symbolSearch().set_text("  STAR ");
    // Typing drops the chosen group, so the results that follow come from the whole catalogue.
    EXPECT_EQ(view.symbolCategory(), std::nullopt);
    EXPECT_EQ(view.symbolCells(), (std::vector<std::string>{"wand.and.stars", "star", "star.fill"}));
    // A chip with the search still there narrows it; emptying keeps the group.
    press(*view.chips(Tab::symbol).at(2));
    EXPECT_EQ(view.symbolCategory(), group.name);
    view.symbolSearch().set_text("");
    EXPECT_EQ(view.symbolCategory(), group.name);
    view.symbolSearch().set_text("xyz");
    EXPECT_TRUE(view.symbolCells().empty());
    EXPECT_TRUE(view.noSymbolLabel().get_mapped());
    shoot("no-symbol");

    view.symbolSearch().set_text("star");
    // Marks are read from the cells that were made, so the grid has to be laid out for the new
    // results first.
    settle();
    EXPECT_EQ(view.markedCells(), (std::vector<std::string>{"star"}));
    // The icon changes in the draft and not through the picker, and the mark has to move along.
    // The search for "star" still lists star.fill, so there is a cell to mark.
    draft->setIconText("star.fill");
    settle();
    EXPECT_EQ(view.markedCells(), (std::vector<std::string>{"star.fill"}));
    // A symbol is read in words, once: its tooltip says the same words and
    // is no description of its own, and no identifier is said.
    GtkWidget* filled = findByRole(GTK_WIDGET(view.gobj()), GTK_ACCESSIBLE_ROLE_BUTTON,
                                   SymbolRegistry::words("star.fill").c_str());
    ASSERT_NE(filled, nullptr);
    const char* tip = gtk_widget_get_tooltip_text(filled);
    EXPECT_STREQ(tip, SymbolRegistry::words("star.fill").c_str());
    // GTK returns null when the property matches the expected value, and otherwise a newly
    // allocated text of what it found. The caller frees that text, and g_free accepts null.
    char* described = gtk_test_accessible_check_property(GTK_ACCESSIBLE(filled), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "");
    EXPECT_EQ(described, nullptr) << described;
    g_free(described);
    // Switching tabs empties the search.
    view.showTab(Tab::emoji);
    EXPECT_EQ(view.search(), "");
    EXPECT_EQ(view.emojiSearch().get_text(), "");
}

// One draft goes through all the tabs, so each step starts from the icon the one before left
// behind.
TEST_F(IconPickerTest, EachTabWritesItsOwnKind) {
    auto draft = openDraft(withIcon(std::nullopt));
    IconPickerView& view = show(*draft);

    view.showTab(Tab::letter);
    // The letter field writes at once, without the delay of the address field. "car" must come out
    // as letters although a symbol has that name.
    view.lettersField().set_text("car");
    EXPECT_EQ(draft->iconText(), "car");
    EXPECT_EQ(draft->finished().icon, IconOverride::emoji("car"));
    view.lettersField().set_text("ABCD");
    // The cut is made in the field as well as in the draft, so the two cannot disagree about the
    // fourth letter.
    EXPECT_EQ(view.lettersField().get_text(), "ABC");
    EXPECT_EQ(draft->iconText(), "ABC");
    view.lettersField().set_text("");
    EXPECT_EQ(draft->finished().icon, std::nullopt);

    view.showTab(Tab::image);
    view.addressField().set_text("https://example.com/a.png");
    // An address is written half a second after the last change. Advancing the executor makes that
    // moment come without real waiting.
    executor.advance(seconds(0.5));
    EXPECT_EQ(draft->finished().icon, IconOverride::image(*URL::parse("https://example.com/a.png")));
    view.addressField().set_text("ftp://x/a.png");
    executor.advance(seconds(0.5));
    settle();
    // An address that cannot be used is not written, so the draft keeps the last good one even
    // after the pause.
    EXPECT_EQ(draft->iconText(), "https://example.com/a.png");
    // An address that never qualified is gone after a round trip.
    view.showTab(Tab::letter);
    view.showTab(Tab::image);
    EXPECT_EQ(view.addressField().get_text(), "https://example.com/a.png");
    view.addressField().set_text("");
    // Clearing the field waits for the same pause before the icon is taken away.
    executor.advance(seconds(0.5));
    settle();
    EXPECT_EQ(draft->finished().icon, std::nullopt);

    view.showTab(Tab::emoji);
    view.emojiSearch().set_text("ab");
    EXPECT_TRUE(view.showsTypedChoice());
    shoot("typed");
    press(view.typedButton());
    EXPECT_EQ(draft->finished().icon, IconOverride::emoji("ab"));
    view.emojiSearch().set_text("star");
    press(view.typedButton());
    // The typed text is cut to three characters, so "star" is stored as "sta".
    EXPECT_EQ(draft->finished().icon, IconOverride::emoji("sta"));
    view.emojiSearch().set_text("");
    EXPECT_FALSE(view.showsTypedChoice());

    view.showTab(Tab::none);
    EXPECT_TRUE(view.useItButton().get_sensitive());
    // On the Default tab the button removes the icon. With none stored there is nothing left to
    // remove, and it turns insensitive.
    press(view.useItButton());
    EXPECT_EQ(draft->iconText(), "");
    EXPECT_EQ(draft->finished().icon, std::nullopt);
    EXPECT_FALSE(view.useItButton().get_sensitive());
}

TEST_F(IconPickerTest, TheTintRowWritesTheDraftsTint) {
    auto draft = openDraft(withIcon(IconOverride::symbol("star")));
    IconPickerView& view = show(*draft);
    ColourSwatches* colours = &view.colourSwatches();
    press(colours->mark(1));
    EXPECT_EQ(draft->iconTint(), IconTint::colour("#D0342C"));

    view.showTab(Tab::image);
    ColourSwatches* plain = &view.plainSwatches();
    EXPECT_FALSE(view.showsColours());
    EXPECT_EQ(plain->markCount(), 2u);
    // The colour chosen on the Symbol tab is still stored, so the mark that stands for no tint is
    // not set, although this tab offers no colours.
    EXPECT_FALSE(plain->isMarked(0));
    press(plain->mark(1));
    EXPECT_EQ(draft->iconTint(), IconTint::monochrome());
    EXPECT_TRUE(plain->isMarked(1));
    press(plain->mark(0));
    // The first mark takes the tint out of the draft, where the second stores monochrome.
    EXPECT_EQ(draft->iconTint(), std::nullopt);
}

// Runs against a real local server with real key events, while the pause before writing is still
// stepped by hand. The picker is built here and not by show because it needs a renderer with a
// remote store.
TEST_F(IconPickerTest, TheImageTabFetchesOnceTheTypingPausesAndSaysWhenThePictureFails) {
    LoopbackServer server;
    TemporaryFolder folder;
    RemoteIconStore store(SupportDirectory(folder.path(), false), executor);
    IconRenderer remote(store);
    auto draft = openDraft(withIcon(std::nullopt));
    window = std::make_unique<Gtk::Window>();
    picker = Gtk::make_managed<IconPickerView>(*draft, remote, executor);
    window->set_child(*picker);
    window->present();
    ASSERT_TRUE(iterateUntil([this] { return picker->get_mapped(); }));
    picker->showTab(Tab::image);
    Gtk::Entry& field = picker->addressField();
    // A click needs a place on the screen, so the field must have a width and not just be mapped.
    ASSERT_TRUE(iterateUntil([&] { return field.get_mapped() && field.get_width() > 0; }));
    ASSERT_TRUE(clickOn(field));
    ASSERT_TRUE(iterateUntil([&] {
        Gtk::Widget* focus = window->get_focus();
        // In GTK 4 an entry passes the focus to the text widget inside it, so a descendant with
        // the focus counts too.
        return focus && (focus == &field || focus->is_ancestor(field));
    }));

    // Typed key by key, as the editor's preview asks for the picture after
    // every change of the draft: nothing is written while the typing runs.
    const std::string address = server.url("/a.png");
    auto preview = [&] { remote.glyph(draft->finished(), 15); };
    auto connection = draft->changed().connect(preview);
    typeText(address);
    // The keys travel through the display server and arrive later, so the full text has to be
    // waited for.
    ASSERT_TRUE(iterateUntil([&] { return field.get_text().raw() == address; }));
    // 0.4 and then 0.1 add up to the half second: nothing is written just before it, and the
    // address is there right at it. The time the typing really took does not count, because this
    // clock moves by advance alone.
    executor.advance(seconds(0.4));
    EXPECT_EQ(draft->finished().icon, std::nullopt);
    executor.advance(seconds(0.1));
    EXPECT_EQ(draft->finished().icon, IconOverride::image(*URL::parse(address)));

    // The server has no such picture: one request, then a word under the field.
    ASSERT_TRUE(iterateUntil([&] { return picker->addressNote().get_visible(); }));
    // The preview asks for the picture as well, yet the server must see a single request.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/a.png"});
    // Typing again takes the word away until the next pause.
    pressKeys("BackSpace");
    ASSERT_TRUE(iterateUntil([&] { return field.get_text().raw() != address; }));
    EXPECT_FALSE(picker->addressNote().get_visible());
    // The handler refers to locals of this test, so it has to be gone before they are.
    connection.disconnect();
}

TEST_F(IconPickerTest, TheCategoryChipsMoveAlongUnderThePlainWheel) {
    auto draft = openDraft(withIcon(std::nullopt));
    IconPickerView& view = show(*draft);
    view.showTab(Tab::symbol);
    Gtk::ScrolledWindow& chips = view.symbolChipScroller();
    ASSERT_TRUE(iterateUntil([&] { return chips.get_mapped() && chips.get_width() > 0; }));
    auto along = chips.get_hadjustment();
    // More chips than the picker is wide.
    ASSERT_GT(along->get_upper(), along->get_page_size());
    EXPECT_EQ(along->get_value(), 0);
    std::optional<RootPoint> point = rootPointOf(chips);
    ASSERT_TRUE(point);
    // Wheel events go to what is under the pointer, so it has to be over the chips first.
    movePointerTo(*point);
    // Button 5 is the wheel turned down in X11. A vertical turn without a modifier key must
    // therefore move the horizontal adjustment.
    ASSERT_EQ(std::system("xdotool click 5"), 0);
    EXPECT_TRUE(iterateUntil([&] { return along->get_value() > 0; }));
}
