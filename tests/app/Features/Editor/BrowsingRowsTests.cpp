// The browsing rows: their entries and chosen values as tables, and the rows
// bound to a draft in a plain window.
#include "Features/Editor/BrowsingRows.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"

#include "Library/SurfaceLimits.hpp"

#include "DraftFixtures.hpp"
#include "app/Platform/MenuTesting.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include "support/ManualExecutor.hpp"

#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Choice = BrowsingRows::SizeChoice;

// What Enter in the field does.
void commitBrowsingField(Gtk::Entry& field, const std::string& text) {
    // The signal is emitted synchronously, so its handlers have finished when this returns and the
    // draft can be checked on the next line. The text goes in first because activate is what
    // commits it.
    field.set_text(text);
    g_signal_emit_by_name(field.gobj(), "activate");
}

} // namespace

// A stored size counts as a preset on an exact match: 820 × 900 is Tablet, while 390.5 × 760
// misses Phone by half a point and is custom. No stored size means the row follows the default.
TEST(BrowsingRowsTablesTest, SizeChoicesAndEntries) {
    struct Case {
        std::optional<ContentSize> stored;
        Choice choice;
    };
    const std::vector<Case> cases{
        {std::nullopt, {Choice::Kind::followDefault, SizePreset::phone}},
        {ContentSize{820, 900}, {Choice::Kind::preset, SizePreset::tablet}},
        {ContentSize{1200, 800}, {Choice::Kind::preset, SizePreset::desktop}},
        {ContentSize{1000, 700}, {Choice::Kind::custom, SizePreset::phone}},
        {ContentSize{390.5, 760}, {Choice::Kind::custom, SizePreset::phone}},
    };
    for (const Case& c : cases) EXPECT_TRUE(BrowsingRows::sizeChoice(c.stored) == c.choice);

    // The default entry spells out the size it stands for, so its title depends on the surface
    // passed in. The dash is the separator between that entry and the real values.
    EXPECT_EQ(sectionTitles(BrowsingRows::sizeEntries(SurfaceLimits::popoverDefault)),
              (std::vector<std::string>{"Default (Phone  390 × 760)", "—", "Phone  390 × 760", "Tablet  820 × 900",
                                        "Desktop  1200 × 800", "Custom…"}));
    // These limits differ by surface, and they are the ones the fields enforce in the tests below:
    // a panel width of 100 becomes 320, a window height of 100 becomes 300.
    EXPECT_EQ(BrowsingRows::minimumText(SurfaceLimits::popoverMinimum), "In points. At least 320 × 240 on this surface.");
    EXPECT_EQ(BrowsingRows::minimumText(SurfaceLimits::windowMinimum), "In points. At least 380 × 300 on this surface.");
}

TEST(BrowsingRowsTablesTest, ZoomAdsAndNumbers) {
    // The argument is the app-wide zoom named in the first entry. It stays in the list as a step
    // of its own too, so following the default and fixing 100% remain separate choices.
    EXPECT_EQ(sectionTitles(BrowsingRows::zoomEntries(1.0)),
              (std::vector<std::string>{"Default (100%)", "—", "50%", "75%", "90%", "100%", "110%", "125%", "150%",
                                        "175%", "200%", "250%", "300%"}));
    // A zoom that is no step chooses no entry.
    EXPECT_EQ(BrowsingRows::zoomValue(1.3), "");
    EXPECT_EQ(BrowsingRows::zoomValue(1.25), "125%");
    EXPECT_EQ(sectionTitles(BrowsingRows::adsEntries(false)),
              (std::vector<std::string>{"Default (Not blocked)", "—", "Blocked", "Not blocked"}));
    EXPECT_EQ(sectionTitles(BrowsingRows::adsEntries(true)).front(), "Default (Blocked)");

    struct Case {
        std::string text;
        std::optional<double> number;
    };
    const std::vector<Case> cases{
        {"400", 400.0}, {" 412.5 ", 412.5}, {"", std::nullopt}, {"12px", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt},
    };
    // The whole text has to be a number once outer spaces are dropped, so "12px" gives nothing
    // rather than 12. "1e999" overflows a double and is refused like "nan" and "inf".
    for (const Case& c : cases) EXPECT_EQ(BrowsingRows::parseNumber(c.text), c.number) << c.text;
}

class BrowsingRowsTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // the window for null.
    void SetUp() override { ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run"; }
    // The view belongs to its own unique_ptr and not to the window, so it goes first, while the
    // window around it still exists.
    void TearDown() override {
        view.reset();
        if (window) window->destroy();
        window.reset();
    }

    BrowsingRows& show(ShortcutDraft& draft) {
        ShortcutEditorView::Environment environment{
            icons, resolver, executor, [] { return BrowsingDefaults::standard(); }, PageTitle::fetcher(std::make_shared<PageTitle>()), {}};
        ShortcutEditorView::Parts parts;
        // The view asks for its rows through this factory, and the lambda keeps the pointer on the
        // way. It must have run before show dereferences rows.
        parts.browsingRows = [this](ShortcutEditorView& form) {
            rows = Gtk::make_managed<BrowsingRows>(form);
            return rows;
        };
        view = std::make_unique<ShortcutEditorView>(draft, environment, ShortcutEditorView::Inputs{}, parts);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(460, 700);
        window->set_child(*view);
        window->present();
        // present() merely asks for the window; the view is mapped after some turns of the main
        // loop.
        iterateUntil([this] { return view->get_mapped(); });
        return *rows;
    }

    // The order of these members matters: preferences uses folder and executor, slack uses
    // preferences and resolver uses slack. Destruction runs in reverse, so none of them outlives
    // what it refers to.
    TemporaryFolder folder;
    ManualExecutor executor;
    PreferencesFile preferences{folder / "settings.json", executor};
    SlackWorkspaceStore slack{preferences};
    AppLinkResolver resolver{slack, [](const std::string&) { return true; }};
    IconRenderer icons;
    // Not owned here: the widget is managed, so it lives and dies with its parent. Valid from show
    // until the view is reset.
    BrowsingRows* rows = nullptr;
    std::unique_ptr<ShortcutEditorView> view;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(BrowsingRowsTest, PanelSizeZoomAndAds) {
    URLTarget fields;
    fields.pageZoom = 1.3;
    auto draft = openDraft(draftLink("https://example.org", "Radio", fields));
    BrowsingRows& browsing = show(*draft);
    EXPECT_EQ(browsing.size().shownTitle(), "Default (Phone  390 × 760)");
    EXPECT_FALSE(browsing.showsSizeFields());
    // 1.3 is no step in the list, yet the label shows the stored value instead of falling back to
    // the default.
    EXPECT_EQ(browsing.zoom().get_label(), "130%");

    // Choosing custom stores the default size as a starting point for the fields. That size equals
    // Phone, so the title reads Phone while the fields stay open: their visibility does not follow
    // from the size alone.
    browsing.size().choose("custom");
    EXPECT_EQ(draft->popoverSize(), (ContentSize{390, 760}));
    EXPECT_TRUE(browsing.showsSizeFields());
    EXPECT_EQ(browsing.size().shownTitle(), "Phone  390 × 760");
    // 100 is below the panel's minimum width and is raised to 320, with the height left at 760.
    // 320 × 760 matches no preset, so the title turns to Custom.
    commitBrowsingField(browsing.widthField(), "100");
    EXPECT_EQ(draft->popoverSize(), (ContentSize{320, 760}));
    EXPECT_EQ(browsing.size().shownTitle(), "Custom…");
    // Text that is no number leaves the draft alone, and the field goes back to the stored height.
    commitBrowsingField(browsing.heightField(), "tall");
    EXPECT_EQ(draft->popoverSize(), (ContentSize{320, 760}));
    EXPECT_EQ(browsing.heightField().get_text(), "760");

    browsing.size().choose("preset:Tablet");
    EXPECT_EQ(draft->popoverSize(), (ContentSize{820, 900}));
    EXPECT_FALSE(browsing.showsSizeFields());

    // The zoom not on a step stays stored until an entry is chosen.
    EXPECT_EQ(draft->pageZoom(), 1.3);
    // An explicit false differs from no value: the first keeps ads unblocked whatever the app-wide
    // setting, the second follows it.
    browsing.ads().choose("notBlocked");
    EXPECT_EQ(draft->blocksAds(), false);
    browsing.ads().choose("__default__");
    EXPECT_EQ(draft->blocksAds(), std::nullopt);
    EXPECT_EQ(draft->pageZoom(), 1.3);
    browsing.zoom().choose("__default__");
    EXPECT_EQ(draft->pageZoom(), std::nullopt);

    browsing.agent().choose("custom");
    // get_visible reads a widget's own flag and ignores its ancestors, so the parent that is shown
    // and hidden has to be asked.
    EXPECT_TRUE(browsing.agentText().get_parent()->get_visible());
    browsing.agent().choose("__default__");
    EXPECT_FALSE(browsing.agentText().get_parent()->get_visible());
    EXPECT_EQ(browsing.agent().shownTitle(), "Default (app-wide: Default)");
    // A listener tells entries apart only by their words: the entry that
    // follows the app-wide choice never reads as one of the values.
    for (ChoicePicker* picker :
         {&browsing.appearance(), &browsing.zoom(), &browsing.newWindowLinks(), &browsing.agent(), &browsing.size(),
          &browsing.ads()}) {
        std::vector<std::string> titles = sectionTitles(picker->entries());
        // Separators may repeat, so they are dropped first. Sorting then puts equal titles side by
        // side, where adjacent_find can see them.
        std::erase(titles, "—");
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(std::adjacent_find(titles.begin(), titles.end()), titles.end())
            << picker->get_label() << ": two entries read the same";
    }

    if (const char* shots = std::getenv("VELLQUIN_EDITOR_SHOT")) {
        // These turns do not block; they give GTK a chance to draw before the whole display is
        // captured.
        for (int i = 0; i < 30; ++i) g_main_context_iteration(nullptr, false);
        std::string command = "import -window root '";
        command += shots;
        command += "/browsing-rows.png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

// In window mode the same size row reads and writes windowSize under the window's limits. A height
// of 100 becomes 300, and the width of 1000 is kept.
TEST_F(BrowsingRowsTest, WindowSizeAndOnTop) {
    URLTarget fields;
    fields.openMode = OpenMode::window;
    fields.windowSize = ContentSize{1000, 700};
    auto draft = openDraft(draftLink("https://example.org", "Board", fields));
    BrowsingRows& browsing = show(*draft);
    EXPECT_EQ(browsing.size().shownTitle(), "Custom…");
    EXPECT_TRUE(browsing.showsSizeFields());
    EXPECT_EQ(browsing.widthField().get_text(), "1000");
    commitBrowsingField(browsing.heightField(), "100");
    EXPECT_EQ(draft->windowSize(), (ContentSize{1000, 300}));
    browsing.onTop().set_active(true);
    EXPECT_TRUE(draft->staysOnTop());
    EXPECT_TRUE(browsing.onTop().get_parent()->get_visible());
}
