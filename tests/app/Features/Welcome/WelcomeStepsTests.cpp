// The introduction's step bodies on a real display: the kinds step making
// shortcuts in the showing bar and opening the editor, the open panel's
// answer through a recording stand-in, the two side lists over a fixed
// catalogue, the keys step's lessons and their tick (from the watch's
// tier, and from keys really held on the X server), and the finish's tally.
#include "Features/Welcome/WelcomeModule.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Keys/KeysModule.hpp"
#include "Platform/X11HotKeys.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdlib>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Page = WelcomeView::Page;

// The texts a page shows, in order (labels and key caps).
void collectShownTexts(Gtk::Widget& widget, std::vector<std::string>& texts) {
    // A hidden widget ends the walk for its whole subtree, so a label inside a hidden box is left
    // out even where its own visible flag is set.
    if (!widget.get_visible()) return;
    // The label goes in before its children and siblings are walked, so the texts come in reading
    // order; the tests lean on that with front(), at(0) and at(1).
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts.push_back(label->get_text());
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        collectShownTexts(*child, texts);
    }
}

// Depth first, the first scroller wins; nullptr means the list stands without one. Unlike the text
// walk it does not look at visibility.
Gtk::ScrolledWindow* findScroller(Gtk::Widget& widget) {
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) return scroller;
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::ScrolledWindow* found = findScroller(*child)) return found;
    }
    return nullptr;
}

// The number goes into both the title and the suggested name, so a chosen row can be traced to the
// link it made: n = 2 for Zoom gives the row "Screen 2" and the shortcut "Zoom screen 2". Equal
// arguments give equal templates, which lets a test build one again and compare.
DeepLinkTemplate screenOf(const std::string& app, const std::string& bundleID, int n) {
    DeepLinkTemplate made;
    made.appName = app;
    made.bundleID = bundleID;
    made.title = "Screen " + std::to_string(n);
    made.address = "zoommtg://zoom.us/join?confno={meeting}";
    made.placeholder = "the meeting's number";
    made.suggestedName = app + " screen " + std::to_string(n);
    made.typed = true;
    made.icon = IconOverride::symbol("video.fill");
    return made;
}

// An app of the catalogue with `offered` templates.
DeepLinkCatalog::App catalogueApp(const std::string& name, const std::string& bundleID, int offered,
                                  bool installed) {
    // Screens count from 1 for each app, one template to an entry; 0 offered leaves the entries
    // empty.
    DeepLinkCatalog::App app{name, bundleID, {}, installed};
    for (int n = 1; n <= offered; ++n) app.entries.push_back({screenOf(name, bundleID, n)});
    return app;
}

class WelcomeStepsTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(support / "settings.json", executor));
        // Both files must be there before makeStore() reads them. The second bar is the "1 more
        // bar" of the finish's tally.
        index = writeBars({{"Work", "library.json"}, {"Home", "library-0000000b.json"}});
        write("sessions.json", SessionIndex());
        store = makeStore();
        module = WelcomeModule::make(executor, *settings, *store);
        module->editShortcut = [this](ID<Shortcut> id, const EditorOpening& opening) {
            edits.emplace_back(id, opening);
        };
        module->showWelcome();
        // The view is looked for after showWelcome(), and view() dereferences it unchecked, so a
        // missing one has to stop the set-up here.
        ASSERT_NE(module->view(), nullptr);
        // Hands out a copy of the member as it stands at the call, so a test may change the
        // catalogue between two showings; the counter tells how often the view asked.
        view().catalogue = [this] {
            ++catalogueAsked;
            return catalogue;
        };
    }
    // Users go before what they use: the keys module and the introduction are both built over the
    // store, and the base class clears up its own part last.
    void TearDown() override {
        keys.reset();
        module.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    WelcomeView& view() { return *module->view(); }
    Welcome& welcome() { return module->welcome(); }
    // Reads the bar's own library, not a preview's. This is a reference into the store: an element
    // taken from it must be used before the next change, which may move it.
    const std::vector<Shortcut>& shortcuts() const { return store->realLibrary().shortcuts; }
    std::vector<std::string> shown(Page page) {
        std::vector<std::string> texts;
        collectShownTexts(view().body(page), texts);
        return texts;
    }
    std::vector<std::string> titles(Page page) {
        std::vector<std::string> made;
        for (const WelcomeView::ShownRow& row : view().rows(page)) made.push_back(row.row.title);
        return made;
    }
    // Chooses the row of that title on the page.
    void choose(Page page, const std::string& title) {
        for (const WelcomeView::ShownRow& row : view().rows(page)) {
            if (row.row.title == title) {
                // The signal is emitted on the button itself, so no layout or pointer is needed.
                // The click may turn the page or make the rows again, so the loop ends right after
                // it.
                g_signal_emit_by_name(row.button->gobj(), "clicked");
                return;
            }
        }
        // Marks the test failed but lets it run on; the expectations that follow will then fail as
        // well.
        ADD_FAILURE() << "no row " << title;
    }
    static void settle() {
        // Runs what is ready and returns without blocking once nothing is; a timer not yet due is
        // not waited for.
        while (g_main_context_iteration(nullptr, false)) {
        }
    }

    BarIndex index;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LibraryStore> store;
    // Shared, because the held keys test hands a weak pointer to it to the keys module's
    // callbacks.
    std::shared_ptr<WelcomeModule> module;
    // Stays null except in the held keys test.
    std::shared_ptr<KeysModule> keys;
    std::vector<std::pair<ID<Shortcut>, EditorOpening>> edits;
    std::vector<DeepLinkCatalog::App> catalogue;
    int catalogueAsked = 0;
};

TEST_F(WelcomeStepsTest, TheKindsRowsAddToTheShowingBarAndOpenTheEditorOnIt) {
    welcome().advance();
    ASSERT_EQ(view().page(), Page::kinds);
    EXPECT_EQ(titles(Page::kinds),
              (std::vector<std::string>{"A website", "An app", "A file or a folder", "A group", "Into an app"}));
    std::vector<bool> dividers;
    for (const WelcomeView::ShownRow& row : view().rows(Page::kinds)) dividers.push_back(row.dividerAbove);
    EXPECT_EQ(dividers, (std::vector<bool>{false, true, true, true, true}));
    // Counts are taken relative to what the fixture's bar already holds.
    const std::size_t before = shortcuts().size();
    const std::string groupNote =
        "Your group is empty. In the list behind this, drag a shortcut onto it and it moves inside.";

    choose(Page::kinds, "A website");
    ASSERT_EQ(shortcuts().size(), before + 1);
    // New shortcuts are added at the end, so the last one is the one just made.
    const Shortcut& website = shortcuts().back();
    EXPECT_EQ(website.name, "");
    ASSERT_NE(website.target.urlTarget(), nullptr);
    EXPECT_EQ(*website.target.urlTarget(), URLTarget{*URL::parse("https://")});
    EXPECT_TRUE(website.isInMenuBar);
    EXPECT_EQ(website.icon, std::nullopt);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, website.id);
    EXPECT_EQ(edits[0].second, EditorOpening::plain);
    EXPECT_TRUE(module->window().isShown()) << "the panel stays open";
    const std::vector<std::string> noNote = shown(Page::kinds);
    EXPECT_EQ(std::count(noNote.begin(), noNote.end(), groupNote), 0);

    // Two groups, so that the note's count of 1 below shows it is not repeated for the second.
    for (int time = 0; time < 2; ++time) choose(Page::kinds, "A group");
    ASSERT_EQ(shortcuts().size(), before + 3);
    for (std::size_t i : {before + 1, before + 2}) {
        EXPECT_TRUE(shortcuts()[i].isGroup());
        EXPECT_EQ(shortcuts()[i].name, "");
        EXPECT_TRUE(shortcuts()[i].target.groupTarget()->members.empty());
    }
    // One for the website and one for each of the two groups.
    EXPECT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits.back().first, shortcuts().back().id);
    const std::vector<std::string> withNote = shown(Page::kinds);
    EXPECT_EQ(std::count(withNote.begin(), withNote.end(), groupNote), 1);

    // This row leads to a side list and makes nothing itself; back() from there returns to the
    // step it was opened from.
    choose(Page::kinds, "Into an app");
    EXPECT_EQ(shortcuts().size(), before + 3) << "nothing added";
    EXPECT_EQ(view().page(), Page::apps);
    welcome().back();
    EXPECT_EQ(view().page(), Page::kinds);

    // Written as the store writes every change.
    advance(*store, 1);
    std::optional<Library> onDisk = libraryOnDisk("library.json");
    ASSERT_TRUE(onDisk);
    // Compared whole with the store in memory, so a field lost in writing or reading would show
    // here too.
    EXPECT_EQ(onDisk->shortcuts, shortcuts());
}

TEST_F(WelcomeStepsTest, PickedItemsArriveInOneChangeAndTheEditorOpensOnTheLast) {
    std::vector<WelcomeView::Pick> asked;
    WelcomeView::PickDone answer;
    // Keeps the callback instead of answering, so the test can look at the state while the panel
    // is still open and then answer when it chooses.
    module->pickItems = [&](WelcomeView::Pick choice, WelcomeView::PickDone done) {
        asked.push_back(choice);
        answer = std::move(done);
    };
    int changes = 0;
    store->realLibraryChanged().connect([&] { ++changes; });
    welcome().advance();
    const std::size_t before = shortcuts().size();

    choose(Page::kinds, "An app");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(edits.empty()) << "nothing before the panel answers";
    std::vector<TargetFactory::Draft> three;
    for (const char* name : {"Calculator", "Text Editor", "Terminal"}) {
        three.push_back({Target::app(AppTarget(std::string("org.example.") + name)), name});
    }
    answer(three);
    ASSERT_EQ(shortcuts().size(), before + 3);
    // Adding the three one by one would signal the change three times.
    EXPECT_EQ(changes, 1) << "one change for the three";
    for (std::size_t i = 0; i < 3; ++i) {
        const Shortcut& made = shortcuts()[before + i];
        EXPECT_EQ(made.name, three[i].suggestedName);
        EXPECT_EQ(made.target, three[i].target);
        EXPECT_TRUE(made.isInMenuBar);
        EXPECT_EQ(made.icon, std::nullopt);
    }
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, shortcuts().back().id) << "the third";
    EXPECT_EQ(edits[0].second, EditorOpening::plain);

    // Cleared so that the assertion after the next click proves a new panel was asked for, not the
    // first one's callback left over.
    answer = nullptr;
    choose(Page::kinds, "A file or a folder");
    ASSERT_TRUE(answer);
    // An empty list is how a cancelled panel answers: nothing is added and no editor opens.
    answer({}); // cancelled
    EXPECT_EQ(shortcuts().size(), before + 3);
    EXPECT_EQ(edits.size(), 1u) << "no editor for a cancelled panel";
    EXPECT_EQ(asked, (std::vector<WelcomeView::Pick>{WelcomeView::Pick::apps, WelcomeView::Pick::filesOrFolders}));
}

TEST_F(WelcomeStepsTest, TheAppListAsksTheCatalogueOncePerShowingAndScrollsFromSixApps) {
    welcome().advance();
    struct Row {
        const char* name;
        int apps;
        bool scrolls;
    };
    // Five and six stand on either side of the limit where the list starts to scroll.
    for (const Row& row : {Row{"five apps", 5, false}, Row{"six apps", 6, true}}) {
        SCOPED_TRACE(row.name);
        catalogue.clear();
        for (int n = 0; n < row.apps; ++n) {
            // Markup and a direction control, which a name must not carry into the panel.
            catalogue.push_back(catalogueApp("App <b>" + std::to_string(n) + "</b>\u2067",
                                             "org.example.App" + std::to_string(n), 1, n % 2 == 0));
        }
        // Set to zero just before the list opens, so the 1 expected below is this showing's own.
        catalogueAsked = 0;
        welcome().aside.set(Welcome::Aside::apps());
        settle();
        EXPECT_EQ(catalogueAsked, 1);
        EXPECT_EQ(view().title(), "Into which app");
        ASSERT_EQ(view().rows(Page::apps).size(), static_cast<std::size_t>(row.apps));
        EXPECT_EQ(view().scrolls(Page::apps), row.scrolls);
        Gtk::ScrolledWindow* scroller = findScroller(view().body(Page::apps));
        EXPECT_EQ(scroller != nullptr, row.scrolls);
        if (scroller) {
            // A widget has no height until GTK has laid it out, so the main loop runs until it
            // does; only then can the exact height be compared.
            EXPECT_TRUE(iterateUntil([&] { return scroller->get_height() > 0; }, waitLimit));
            EXPECT_EQ(scroller->get_height(), WelcomeContent::scrollHeight);
        }
        for (std::size_t i = 0; i < view().rows(Page::apps).size(); ++i) {
            const WelcomeView::ShownRow& shownRow = view().rows(Page::apps)[i];
            EXPECT_EQ(shownRow.dividerAbove, i > 0);
            // The rows hold the names as the catalogue gives them.
            EXPECT_EQ(shownRow.row, WelcomeContent::appRow(catalogue[i]));
        }
        std::vector<std::string> texts = shown(Page::apps);
        // The direction control is gone from the shown text while the tags stay as literal
        // characters; had they been read as markup, the label's text would be "App 0".
        EXPECT_NE(std::find(texts.begin(), texts.end(), "App <b>0</b>"), texts.end()) << "plain text";
        // Apps with an odd number are the ones not installed, so both list sizes have at least one
        // such row.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Not installed here, and the link still works when it is"),
                  texts.end());

        // The screens of one app, then back: the list is made again.
        choose(Page::apps, catalogue[0].name);
        EXPECT_EQ(view().page(), Page::screens);
        // The title holds the catalogue's name unaltered, control character included, just as the
        // rows do.
        EXPECT_EQ(view().title(), catalogue[0].name);
        EXPECT_EQ(catalogueAsked, 2) << "the app looked up once for its screens and its title";
        welcome().back();
        EXPECT_EQ(view().page(), Page::apps);
        // Counted from the reset: 1 for the list, 2 with the screens, 3 as the list is made again.
        EXPECT_EQ(catalogueAsked, 3);
        // Leaves the side list for the kinds step, so the next size opens it afresh.
        welcome().back();
    }
}

TEST_F(WelcomeStepsTest, AnAppsScreensMakeLinksAndTheEditorAsksForTheRest) {
    welcome().advance();
    struct Row {
        const char* name;
        DeepLinkCatalog::App app;
        std::vector<std::string> titles; // empty and no sentence: the app is unknown
        bool scrolls;
    };
    const std::string zoom = "us.zoom.xos"; // the link rules' own id: an installed Zoom reads links
    // An installed app that reads links gets two rows ahead of its screens: one opening it and one
    // for a copied link. Installed without reading links it gets the first alone, and not
    // installed neither.
    std::vector<std::string> fiveScreens{"Open Zoom", "A link copied in Zoom"};
    for (int n = 1; n <= 5; ++n) fiveScreens.push_back("Screen " + std::to_string(n));
    std::vector<std::string> sixScreens = fiveScreens;
    // Five screens make 2 + 5 = 7 rows and stand without scrolling; the sixth makes 8 and scrolls.
    sixScreens.push_back("Screen 6");
    const Row rows[] = {
        {"reads links, five screens: seven rows", catalogueApp("Zoom", zoom, 5, true), fiveScreens, false},
        {"reads links, six screens", catalogueApp("Zoom", zoom, 6, true), sixScreens, true},
        {"installed, reads no links", catalogueApp("Notes", "org.example.Notes", 2, true),
         {"Open Notes", "Screen 1", "Screen 2"}, false},
        {"not installed", catalogueApp("Zoom", zoom, 2, false), {"Screen 1", "Screen 2"}, false},
        {"not installed, nothing offered", catalogueApp("Zoom", zoom, 0, false), {}, false},
    };
    const std::string sentence =
        "Which screen. What it needs to know is asked by name in the editor, never as an address to paste.";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        catalogue = {row.app};
        // Goes by way of the app list, because the first two rows share Zoom's id: setting the
        // same screens again would leave the value as it was, though the catalogue behind it has
        // changed.
        welcome().aside.set(Welcome::Aside::apps());
        welcome().aside.set(Welcome::Aside::screens(row.app.bundleID));
        settle();
        EXPECT_EQ(view().title(), row.app.name);
        EXPECT_EQ(titles(Page::screens), row.titles);
        EXPECT_EQ(view().scrolls(Page::screens), row.scrolls);
        const std::vector<std::string> texts = shown(Page::screens);
        ASSERT_FALSE(texts.empty());
        // The sentence leads the page even where the app offers no rows at all.
        EXPECT_EQ(texts.front(), sentence);
        for (std::size_t i = 0; i < view().rows(Page::screens).size(); ++i) {
            EXPECT_EQ(view().rows(Page::screens)[i].dividerAbove, i > 0);
        }
    }

    // An app the catalogue does not list: no sentence, no rows.
    welcome().aside.set(Welcome::Aside::screens("org.example.Gone"));
    // With no app to name, the title falls back to a general one.
    EXPECT_EQ(view().title(), "Into an app");
    EXPECT_TRUE(shown(Page::screens).empty());

    // Choosing rows: the open row, then a screen.
    catalogue = {catalogueApp("Zoom", zoom, 2, true)};
    welcome().aside.set(Welcome::Aside::screens(zoom));
    const std::size_t before = shortcuts().size();
    choose(Page::screens, "Open Zoom");
    choose(Page::screens, "Screen 2");
    ASSERT_EQ(shortcuts().size(), before + 2);
    const Shortcut& app = shortcuts()[before];
    EXPECT_EQ(app.name, "Zoom");
    EXPECT_EQ(app.target, Target::app(AppTarget(zoom)));
    EXPECT_EQ(app.icon, std::nullopt);
    const Shortcut& link = shortcuts()[before + 1];
    EXPECT_EQ(link.name, "Zoom screen 2");
    EXPECT_EQ(*link.target.urlTarget(), URLTarget{*URL::parse("https://")});
    EXPECT_EQ(link.icon, IconOverride::symbol("video.fill")) << "the template's icon";
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0], std::make_pair(app.id, EditorOpening::plain));
    EXPECT_EQ(edits[1], std::make_pair(link.id, EditorOpening(screenOf("Zoom", zoom, 2))));
    EXPECT_EQ(welcome().aside.value(), Welcome::Aside::screens(zoom)) << "the list stays";
}

TEST_F(WelcomeStepsTest, TheKeysStepTeachesTheKeysInForce) {
    welcome().advance();
    welcome().advance();
    ASSERT_EQ(view().page(), Page::keys);
    const std::string intro = "Every icon in the panel answers to a number, counting from the left.";
    // The whole page in order, key caps as texts of their own. The key names come from the setting
    // in force, as the change to Alt+Super further down shows.
    EXPECT_EQ(shown(Page::keys),
              (std::vector<std::string>{intro, "Ctrl+Super", "Hold these for a moment. Every icon says which number it is.",
                                        "1", "2", "3", "Still holding, press one. Ctrl+Super+1 opens the first icon.",
                                        "Add Alt for the nine after that: Alt+Ctrl+Super+1 is the tenth icon."}));
    struct Row {
        const char* name;
        std::optional<int> tier;
        std::vector<bool> marks;
    };
    // The rows build on each other: the first and the last both pass "nothing held", yet the last
    // expects the tick that tier 1 set in between. Either tier ticks the first lesson, and neither
    // touches the second.
    for (const Row& row : {Row{"nothing held", std::nullopt, {false, false}}, Row{"tier 1", 1, {true, false}},
                           Row{"tier 2", 2, {true, false}}, Row{"let go: still done", std::nullopt, {true, false}}}) {
        SCOPED_TRACE(row.name);
        module->heldTier(row.tier);
        EXPECT_EQ(view().lessonMarks(), row.marks);
    }
    // A number pressed ticks the second, which stays as the step comes
    // back; the introduction shown again starts both over.
    module->numberPressed();
    EXPECT_EQ(view().lessonMarks(), (std::vector<bool>{true, true}));
    welcome().back();
    welcome().advance();
    EXPECT_EQ(view().lessonMarks(), (std::vector<bool>{true, true}));
    // Stepping back and forth keeps the ticks; showing the introduction anew clears them and
    // starts at the first step, hence the two advances.
    module->showWelcome();
    welcome().advance();
    welcome().advance();
    EXPECT_EQ(view().lessonMarks(), (std::vector<bool>{false, false}));

    // A change in Settings while the step shows.
    settings->setShortcutKeys(DigitKeys::off);
    EXPECT_EQ(shown(Page::keys),
              (std::vector<std::string>{intro, "The number keys are off. Settings › Number keys turns them on and "
                                               "says which pair they are."}));
    // With the keys off there are no lessons on the page, so the marks are an empty list and not
    // two unticked ones.
    EXPECT_TRUE(view().lessonMarks().empty());
    settings->setShortcutKeys(DigitKeys::optionCommand);
    EXPECT_EQ(shown(Page::keys).at(1), "Alt+Super");

    // Where nothing can tell which keys are held.
    view().heldKeysReadable = [] { return false; };
    // Replacing the function signals nothing to the view, so the step is left and entered again to
    // ask it.
    welcome().back();
    welcome().advance();
    EXPECT_EQ(shown(Page::keys), (std::vector<std::string>{intro, WelcomeContent::keysUnavailable}));
}

TEST_F(WelcomeStepsTest, TheFinishTalliesTheShowingBarsOwnLibraryAndFollowsIt) {
    // Starts from zero whatever the fixture wrote. An empty bar gets its own sentence, which does
    // not mention the other bar.
    store->mutate([](Library& library) { library.shortcuts.clear(); });
    welcome().skip();
    ASSERT_EQ(view().page(), Page::finish);
    auto tallyShown = [&] { return shown(Page::finish).at(0); };
    EXPECT_EQ(tallyShown(), "You know where it lives and how to reach it.");
    store->mutate([](Library& library) {
        // Dividers count as shortcuts in the tally.
        for (const char* name : {"a", "b"}) library.add(Shortcut::divider(name));
    });
    EXPECT_EQ(tallyShown(), "2 shortcuts in this bar, and 1 more bar behind the app's icon.");
    store->addBar("Third");
    EXPECT_EQ(tallyShown(), "2 shortcuts in this bar, and 2 more bars behind the app's icon.");

    // A preview shows another library: shortcuts still go to, and are
    // counted from, the showing bar's own.
    std::vector<Shortcut> previewed;
    // Five, to differ from the bar's own two: a tally that read the preview would say 5.
    for (int n = 0; n < 5; ++n) previewed.push_back(Shortcut::divider("p"));
    store->startPreview(folder / "preview.json", Library(Library::currentSchemaVersion, previewed));
    ASSERT_TRUE(store->isPreviewing());
    EXPECT_EQ(view().tally(), "2 shortcuts in this bar, and 2 more bars behind the app's icon.");
    welcome().restart();
    welcome().advance();
    choose(Page::kinds, "A website");
    // The two dividers and the new website, added to the bar's own library while the preview
    // shows.
    EXPECT_EQ(store->realLibrary().shortcuts.size(), 3u);
    EXPECT_EQ(store->library().shortcuts.size(), 5u) << "the preview is left alone";
    EXPECT_EQ(view().tally(), "3 shortcuts in this bar, and 2 more bars behind the app's icon.");
    store->endPreview();
}

TEST_F(WelcomeStepsTest, AShowingBarHeldAfterADamagedFileHandsOverToTheManager) {
    writeText(file("library.json"), "damaged");
    // The introduction holds on to the old store, so it goes before that store is replaced.
    module.reset();
    store = makeStore();
    module = WelcomeModule::make(executor, *settings, *store);
    module->showWelcome();
    ASSERT_NE(module->view(), nullptr);
    ASSERT_TRUE(store->isHeldAfterCorruption());
    int managed = 0;
    view().onManage = [&] { ++managed; };
    int picked = 0;
    view().pickItems = [&](WelcomeView::Pick, WelcomeView::PickDone) { ++picked; };
    welcome().advance();
    choose(Page::kinds, "A website");
    // Called past the rows, so the hand-over is shown to lie in pick() too and not just in the
    // website row: two tries, two calls to the Manager, no panel.
    view().pick(WelcomeView::Pick::apps);
    EXPECT_EQ(managed, 2);
    EXPECT_EQ(picked, 0);
    EXPECT_TRUE(shortcuts().empty());
    // Pushes out anything waiting to be written, so the unchanged file proves that nothing was.
    store->flush();
    EXPECT_EQ(readText(file("library.json")), "damaged");
}

// The keys really held on the X server, through the keys module's watch on
// a fake clock, as the root wires it.
class WelcomeHeldKeysTest : public WelcomeStepsTest {
public:
    void TearDown() override {
        // Keys pressed with xdotool stay down on the X server after the test ends and would reach
        // the next one, so they are let go even when a test stopped halfway.
        if (holding) release();
        WelcomeStepsTest::TearDown();
    }
    void hold() {
        // A failure here leaves hold() but not the test that called it, and holding stays false,
        // so no release is tried.
        ASSERT_EQ(std::system("xdotool keydown ctrl+super"), 0);
        holding = true;
    }
    void release() {
        EXPECT_EQ(std::system("xdotool keyup ctrl+super"), 0);
        holding = false;
    }
    // The fake clock on, with the X server's answers in between.
    void wait(double secondsToGo) {
        // Small steps, with the main loop run before each: one jump of the clock would run the
        // watch's timers without the X server's events getting through between them. wait(0.2) is
        // about ten steps.
        for (double left = secondsToGo; left > 0; left -= 0.02) {
            settle();
            executor.advance(seconds(0.02));
        }
    }
    bool holding = false;
};

TEST_F(WelcomeHeldKeysTest, HoldingTheModifiersAndPressingANumberTickTheLessons) {
    if (!X11HotKeys::isAvailable()) GTEST_SKIP() << "no X display";
    keys = KeysModule::make(executor, *settings, *store);
    // Weak, so that the callbacks do not keep the introduction alive and do nothing once it is
    // gone.
    std::weak_ptr<WelcomeModule> weak = module;
    keys->reveal = [weak](std::optional<int> tier) {
        if (auto shown = weak.lock()) shown->heldTier(tier);
    };
    // Which number was pressed is dropped: any of them ticks the lesson.
    keys->numberPressed = [weak](int) {
        if (auto shown = weak.lock()) shown->numberPressed();
    };
    keys->start();
    // Set before the step is reached, since this is how the keys module learns that the numbers
    // are being taught and must be taken.
    module->teachNumberKeys = [this](bool teaching) { keys->teachNumberKeys(teaching); };
    // SetUp showed the introduction before these callbacks existed; shown again it starts over at
    // the first step.
    module->showWelcome();
    welcome().advance();
    welcome().advance();
    ASSERT_EQ(view().lessonMarks(), (std::vector<bool>{false, false}));

    hold();
    wait(0.2);
    EXPECT_EQ(view().lessonMarks(), (std::vector<bool>{false, false})) << "not before 0.35 s";
    // 0.2 and 0.5 make 0.7 s held, past the 0.35 s that the first wait stayed short of.
    wait(0.5);
    EXPECT_EQ(view().lessonMarks(), (std::vector<bool>{true, false}));
    release();
    wait(0.5);
    EXPECT_EQ(view().lessonMarks(), (std::vector<bool>{true, false})) << "done once, it stays done";

    // A number no shortcut answers to (the bar has none) still ticks the
    // second lesson: the keys are taken while it is taught.
    ASSERT_EQ(std::system("xdotool key ctrl+super+4"), 0);
    wait(0.3);
    EXPECT_EQ(view().lessonMarks(), (std::vector<bool>{true, true}));
}

} // namespace
