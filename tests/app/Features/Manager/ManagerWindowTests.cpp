// The Manager window on a real display: where it opens, that it is made
// once, the bars section's operations against the store's files, the
// selection following the showing bar, and the notice shown while no tray
// watcher is on the session bus.
#include "Features/Manager/ManagerModule.hpp"
#include "UI/DisplayText.hpp"
#include "UI/SessionBadge.hpp"

#include "Core/AppSettings.hpp"
#include "Core/UnsavedChanges.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Settings/BuildInfo.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Support/BuildVersion.hpp"

#include "app/UI/AccessibleTree.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"
#include "support/RefusingFolder.hpp"

#include <gtkmm/button.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// As a drop of the text at the row's top or bottom edge does.
bool dropText(Gtk::Widget& row, const std::string& text, bool atBottom) {
    iterateUntil([&] { return row.get_height() > 0; });
    GtkDropTarget* target = dropTargetOf(row.gobj());
    if (!target) return false;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    g_value_set_string(&value, text.c_str());
    gboolean taken = FALSE;
    g_signal_emit_by_name(target, "drop", &value, 1.0, atBottom ? row.get_height() - 1.0 : 1.0, &taken);
    g_value_unset(&value);
    return taken;
}

std::vector<std::string> labelTexts(Gtk::Widget& root) {
    std::vector<std::string> out;
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_visible()) out.push_back(label->get_text());
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        auto below = labelTexts(*child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

std::vector<std::string> barNames(const std::vector<Bar>& bars) {
    std::vector<std::string> names;
    for (const Bar& bar : bars) names.push_back(bar.name);
    return names;
}

class ManagerWindowTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        index = writeBars({{"Work", "library.json"}, {"Home", "library-0000000b.json"}, {"Play", "library-0000000c.json"}});
        Library work;
        const Shortcut page = webShortcut("Example");
        shortcutID = page.id;
        work.add(page);
        write("library.json", work);
        write("library-0000000b.json", Library());
        write("library-0000000c.json", Library());
        write("sessions.json", SessionIndex());
        store = makeStore();
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
        module = ManagerModule::make(executor, *settings, *store, &inbox);
    }
    void TearDown() override {
        module.reset();
        settings.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }

    ID<Bar> bar(std::size_t i) const { return index.bars[i].id; }
    ManagerSidebar& sidebar() { return module->view()->sidebar(); }
    Gtk::ListBoxRow& rowOf(ID<Bar> id) {
        Gtk::ListBoxRow* row = sidebar().rowFor(ManagerSelection::bar(id));
        EXPECT_NE(row, nullptr);
        return *row;
    }
    void showAndSettle() {
        module->request("");
        iterateUntil([&] { return module->window().window()->get_mapped(); });
    }

    BarIndex index;
    ID<Shortcut> shortcutID;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<AppSettings> settings;
    ProposalInbox inbox;
    std::shared_ptr<ManagerModule> module;
};

} // namespace

TEST_F(ManagerWindowTest, OpensOnTheShowingBarAndIsMadeOnce) {
    EXPECT_EQ(module->window().window(), nullptr) << "made before the first show";
    showAndSettle();
    Gtk::ApplicationWindow* window = module->window().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(bar(0)));
    EXPECT_EQ(sidebar().list().get_selected_row(), &rowOf(bar(0)));
    EXPECT_EQ(window->get_title(), "Work");
    int width = 0;
    int height = 0;
    window->get_size_request(width, height);
    EXPECT_EQ(width, 820);
    EXPECT_EQ(height, 520);

    // Closing hides; the next request shows the same content on the route,
    // in a window never shown before (GTK 4.8 does not tell a screen reader
    // of a window shown again), its size and title kept.
    module->request("settings");
    EXPECT_EQ(module->window().window(), window);
    Gtk::Widget* content = window->get_child();
    window->close();
    iterateUntil([&] { return !window->get_visible(); });
    EXPECT_FALSE(window->get_visible());
    module->request("");
    Gtk::ApplicationWindow* again = module->window().window();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, window);
    EXPECT_EQ(again->get_child(), content);
    EXPECT_TRUE(again->get_visible());
    EXPECT_EQ(module->route().selection(), ManagerSelection::settings());
    EXPECT_EQ(again->get_title(), "Settings");
    again->get_size_request(width, height);
    EXPECT_EQ(width, 820);
    // The size was kept when the window closed, and the new one has it.
    auto kept = settings->file().string(ManagerWindowFrame::key);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(ManagerWindowFrame::parse(*kept));
    EXPECT_GE(ManagerWindowFrame::parse(*kept)->contentWidth, 820);
    again->get_default_size(width, height);
    EXPECT_EQ(width, ManagerWindowFrame::parse(*kept)->contentWidth);
    EXPECT_EQ(height, ManagerWindowFrame::parse(*kept)->contentHeight);
}

TEST_F(ManagerWindowTest, TheFooterShowsTheNameAndTheVersionAboutShowsWhole) {
    showAndSettle();
    std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& widget) -> Gtk::Widget* {
        if (widget.has_css_class("manager-footer")) return &widget;
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling())
            if (Gtk::Widget* found = find(*child)) return found;
        return nullptr;
    };
    Gtk::Widget* footer = find(sidebar());
    ASSERT_NE(footer, nullptr);
    auto* words = dynamic_cast<Gtk::Label*>(footer->get_last_child());
    ASSERT_NE(words, nullptr);
    std::string version = BuildInfo::current().versionText();
    EXPECT_EQ(version, BuildVersion::text());
    EXPECT_EQ(std::string(words->get_text()), "Vellquin " + version);
    // At the sidebar's narrowest, first and widest, nothing is cut short.
    for (int width : {180, 210, 280}) {
        SCOPED_TRACE(width);
        int least = 0, natural = 0, below = 0, baseline = 0;
        footer->measure(Gtk::Orientation::HORIZONTAL, -1, least, natural, below, baseline);
        EXPECT_LE(least, width);
        footer->measure(Gtk::Orientation::VERTICAL, width, least, natural, below, baseline);
        footer->size_allocate(Gtk::Allocation(0, 0, width, natural), -1);
        EXPECT_FALSE(words->get_layout()->is_ellipsized());
        EXPECT_LE(words->get_layout()->get_line_count(), 2);
    }
}

TEST_F(ManagerWindowTest, ARouteSetBeforeTheFirstShowIsKept) {
    module->request("bar " + bar(2).uuid.text());
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(bar(2)));
    // The pane edits the bar it names: that bar is the showing one.
    EXPECT_EQ(store->activeBarID(), bar(2));
    EXPECT_EQ(module->window().window()->get_title(), "Play");
}

TEST_F(ManagerWindowTest, WithNothingSelected) {
    module->route().setSelection(ManagerSelection::advanced());
    showAndSettle();
    module->request("none");
    EXPECT_FALSE(module->route().selection());
    EXPECT_EQ(module->window().window()->get_title(), "Vellquin");
    const auto texts = labelTexts(*module->view()->page());
    EXPECT_EQ(texts, std::vector<std::string>{"Nothing selected"});
    EXPECT_EQ(sidebar().list().get_selected_row(), nullptr);
}

TEST_F(ManagerWindowTest, TheSelectionFollowsTheShowingBar) {
    showAndSettle();
    // Picking a row (a click, Enter or Space) makes its bar the showing bar.
    rowOf(bar(1)).activate();
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(bar(1)));
    EXPECT_EQ(store->activeBarID(), bar(1));
    // A switch from outside (a hot key, the own menu) moves the selection.
    store->activate(bar(2));
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(bar(2)));
    EXPECT_EQ(sidebar().list().get_selected_row(), &rowOf(bar(2)));
    // Removing the showing bar moves it to the bar the store shows next.
    sidebar().perform(SidebarRules::MenuEntry::Action::remove, bar(2));
    ASSERT_TRUE(store->activeBarID());
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(*store->activeBarID()));
    // A bar that is not there gives way to the showing one.
    module->request("bar " + ID<Bar>::make().uuid.text());
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(*store->activeBarID()));
    // Another page stays where it is.
    module->route().setSelection(ManagerSelection::about());
    store->activate(bar(1));
    EXPECT_EQ(module->route().selection(), ManagerSelection::about());
}

// A row made anew between a press and its release loses the click: the
// rows stay while what they show is the same, whatever the store says.
TEST_F(ManagerWindowTest, TheRowsStayUnlessWhatTheyShowChanged) {
    showAndSettle();
    Gtk::ListBoxRow* row = &rowOf(bar(1));
    store->activate(bar(1));
    store->activate(bar(0));
    sidebar().rebuild();
    EXPECT_EQ(&rowOf(bar(1)), row);

    store->renameBar(bar(1), "Errands");
    EXPECT_NE(&rowOf(bar(1)), row);
    EXPECT_EQ(labelTexts(rowOf(bar(1))), std::vector<std::string>{"Errands"});
}

TEST_F(ManagerWindowTest, ABarDraggedBelowAnotherIsWrittenInItsNewPlace) {
    showAndSettle();
    const std::string dragged = std::string(ManagerSidebar::barDragPrefix) + bar(0).uuid.text();
    EXPECT_TRUE(dropText(rowOf(bar(2)), dragged, true));
    EXPECT_EQ(barNames(store->bars()), (std::vector<std::string>{"Home", "Play", "Work"}));
    advance(*store, 1);
    EXPECT_EQ(barNames(barsOnDisk()), (std::vector<std::string>{"Home", "Play", "Work"}));
    // Dropped back where it already is: nothing is written.
    const auto before = readText(file("bars.json"));
    EXPECT_TRUE(dropText(rowOf(bar(0)), dragged, false));
    advance(*store, 1);
    EXPECT_EQ(readText(file("bars.json")), before);
    // Above the first row.
    EXPECT_TRUE(dropText(rowOf(bar(1)), dragged, false));
    EXPECT_EQ(barNames(store->bars()), (std::vector<std::string>{"Work", "Home", "Play"}));
}

TEST_F(ManagerWindowTest, DroppedShortcutsMoveToTheBar) {
    showAndSettle();
    std::string lower = shortcutID.uuid.text();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Row {
        const char* name;
        ID<Bar> onto;
        std::string text;
        bool taken;
    };
    const Row rows[] = {
        {"onto the showing bar's own row", bar(0), shortcutID.uuid.text(), false},
        {"text that is no id", bar(1), "https://example.com/", false},
        {"an id the showing bar does not hold", bar(1), ID<Shortcut>::make().uuid.text(), false},
        {"a refused id stops the ids after it", bar(1), ID<Shortcut>::make().uuid.text() + "\n" + lower, false},
        {"a junk line, then the id in lower case", bar(1), "junk\n" + lower, true},
        {"the same id again, now gone", bar(2), shortcutID.uuid.text(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dropText(rowOf(row.onto), row.text, false), row.taken);
    }
    EXPECT_TRUE(store->library().shortcuts.empty());
    auto home = libraryOnDisk("library-0000000b.json");
    ASSERT_TRUE(home);
    ASSERT_EQ(home->shortcuts.size(), 1u);
    EXPECT_EQ(home->shortcuts[0].id, shortcutID);
}

TEST_F(ManagerWindowTest, DeleteRemovesABarAndItsFileAtOnce) {
    showAndSettle();
    auto offered = [&](ID<Bar> id) {
        for (const auto& entry : sidebar().menuFor(id)) {
            if (entry.action == SidebarRules::MenuEntry::Action::remove) return true;
        }
        return false;
    };
    EXPECT_TRUE(offered(bar(1)));
    sidebar().perform(SidebarRules::MenuEntry::Action::remove, bar(1));
    EXPECT_EQ(barNames(store->bars()), (std::vector<std::string>{"Work", "Play"}));
    EXPECT_FALSE(exists("library-0000000b.json"));
    EXPECT_EQ(sidebar().rowFor(ManagerSelection::bar(bar(1))), nullptr);
    sidebar().perform(SidebarRules::MenuEntry::Action::remove, bar(2));
    ASSERT_EQ(store->bars().size(), 1u);
    EXPECT_FALSE(offered(bar(0)));
    sidebar().perform(SidebarRules::MenuEntry::Action::remove, bar(0));
    EXPECT_EQ(store->bars().size(), 1u);
    EXPECT_TRUE(exists("library.json"));
}

TEST_F(ManagerWindowTest, NewBarAndRenaming) {
    showAndSettle();
    sidebar().newBar();
    ASSERT_EQ(store->bars().size(), 4u);
    const ID<Bar> made = store->bars().back().id;
    EXPECT_EQ(store->bars().back().name, "New Bar");
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(made));
    EXPECT_EQ(store->activeBarID(), made);
    auto* field = dynamic_cast<Gtk::Entry*>(sidebar().nameField());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "");
    // Committed empty, the name stays.
    g_signal_emit_by_name(field->gobj(), "activate");
    EXPECT_EQ(store->bars().back().name, "New Bar");
    EXPECT_EQ(sidebar().nameField(), nullptr);

    sidebar().newBar();
    EXPECT_EQ(store->bars().back().name, "New Bar 2");
    // A new field commits the open one with what was typed into it.
    dynamic_cast<Gtk::Entry*>(sidebar().nameField())->set_text("  Errands\t");
    sidebar().perform(SidebarRules::MenuEntry::Action::rename, bar(1));
    EXPECT_EQ(store->bars().back().name, "Errands");
    field = dynamic_cast<Gtk::Entry*>(sidebar().nameField());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "Home");
    field->set_text("<b>Home</b> & away");
    g_signal_emit_by_name(field->gobj(), "activate");
    EXPECT_EQ(store->bars()[1].name, "<b>Home</b> & away");
    // Shown as it is, not as markup.
    const auto texts = labelTexts(rowOf(bar(1)));
    EXPECT_EQ(texts, std::vector<std::string>{"<b>Home</b> & away"});
}

TEST_F(ManagerWindowTest, TheNoticeFollowsTheTrayWatcher) {
    StatusNotifierWatcherClient watcher;
    module->followTray(watcher.signalNoWatcher(), watcher.signalWatcherAppeared());
    watcher.start();
    ASSERT_TRUE(iterateUntil([&] { return module->isNoticeShown(); }));
    ASSERT_NE(module->window().window(), nullptr);
    EXPECT_TRUE(module->window().window()->get_visible());
    EXPECT_TRUE(module->view()->isNoticeShown());

    TestWatcher tray;
    ASSERT_TRUE(tray.ownsName());
    ASSERT_TRUE(iterateUntil([&] { return !module->isNoticeShown(); }));
    EXPECT_FALSE(module->view()->isNoticeShown());
}

TEST_F(ManagerWindowTest, NoticesShowTheWindowEachOnceAndStay) {
    auto shown = [&] {
        std::vector<std::string> texts;
        for (const Gtk::Label* label : module->view()->noticeLabels()) {
            if (label->get_visible()) texts.push_back(label->get_text().raw());
        }
        return texts;
    };
    const std::string folder = "Vellquin\u2019s data folder (/x) could not be made, so your shortcuts are kept in /y "
                               "instead.";
    const std::string settings = "Settings can\u2019t be kept. Make sure /c is a folder you can write in.";
    Notices notices;
    notices.add("dataFolder", folder);
    module->followNotices(notices);
    ASSERT_NE(module->window().window(), nullptr);
    EXPECT_TRUE(module->window().window()->get_visible());
    ASSERT_NE(module->view(), nullptr);
    EXPECT_EQ(shown(), std::vector<std::string>{folder});
    const Gtk::Label* first = module->view()->noticeLabels()[0];

    // A later one shows the window again, below the first, which stays the
    // same label; the same trouble again adds nothing.
    module->window().window()->close();
    EXPECT_TRUE(notices.add("settings", settings));
    EXPECT_FALSE(notices.add("settings", settings + " Again."));
    ASSERT_NE(module->view(), nullptr);
    EXPECT_TRUE(module->window().window()->get_visible());
    EXPECT_EQ(shown(), (std::vector<std::string>{folder, settings}));
    EXPECT_EQ(module->view()->noticeLabels()[0], first);

    // A window made again (closed and shown) has them still.
    module->window().window()->close();
    module->show();
    ASSERT_NE(module->view(), nullptr);
    EXPECT_EQ(shown(), (std::vector<std::string>{folder, settings}));
}

TEST_F(ManagerWindowTest, TheReviewRowWhileAProposalWaits) {
    showAndSettle();
    auto reviewTexts = [&]() -> std::vector<std::string> {
        Gtk::ListBoxRow* row = sidebar().rowFor(ManagerSelection::proposal());
        return row ? labelTexts(*row) : std::vector<std::string>{};
    };
    EXPECT_TRUE(reviewTexts().empty());
    // The first rows: Settings, then the bars' header.
    EXPECT_EQ(labelTexts(*sidebar().list().get_row_at_index(1)), std::vector<std::string>{"Bars"});
    // A screen reader counts the list's items: the rows a person can pick,
    // never the headings.
    for (Gtk::Widget* row = sidebar().list().get_first_child(); row; row = row->get_next_sibling()) {
        auto* line = dynamic_cast<Gtk::ListBoxRow*>(row);
        if (!line) continue;
        const bool item = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(line->gobj())) == GTK_ACCESSIBLE_ROLE_LIST_ITEM;
        EXPECT_EQ(item, line->get_activatable()) << (labelTexts(*line).empty() ? "" : labelTexts(*line)[0]);
    }
    EXPECT_EQ(typeNamedParts(sidebar()), std::vector<std::string>{});

    Proposal proposal;
    proposal.bars.emplace_back(BarDestination::active(),
                               std::vector<ProposedShortcut>{proposed(web(30, "Docs")), proposed(web(31, "Wiki"))});
    const auto shown = inbox.present(proposal, std::nullopt, *store, nullptr);
    module->request("proposal");
    EXPECT_EQ(reviewTexts(), (std::vector<std::string>{"Review", "2"}));
    EXPECT_EQ(sidebar().list().get_selected_row(), sidebar().rowFor(ManagerSelection::proposal()));
    EXPECT_EQ(sidebar().list().get_row_at_index(1), sidebar().rowFor(ManagerSelection::proposal()));

    inbox.dismiss(shown);
    EXPECT_TRUE(reviewTexts().empty());
}

TEST_F(ManagerWindowTest, TheDrawerKeepsItsWidthAndClosesOnAnotherSelection) {
    settings->file().set(DrawerWidth::key, 100.0);
    showAndSettle();
    ManagerView& view = *module->view();
    // A width the drag could never give reads as the standard one.
    EXPECT_EQ(view.drawerWidth(), 400);
    view.openDrawer(*Gtk::make_managed<Gtk::Label>("editor"));
    EXPECT_TRUE(view.isDrawerOpen());
    view.dragDrawerEdge(-100);
    view.dragDrawerEdge(-1000);
    EXPECT_EQ(view.drawerWidth(), 720);
    EXPECT_EQ(settings->file().real(DrawerWidth::key), 100.0) << "written before the drag ended";
    view.endDrawerDrag();
    EXPECT_EQ(settings->file().real(DrawerWidth::key), 720.0);
    // The same selection again leaves it open; another one closes it.
    module->request("bar " + bar(0).uuid.text());
    EXPECT_TRUE(view.isDrawerOpen());
    module->request("settings");
    EXPECT_FALSE(view.isDrawerOpen());
}

TEST_F(ManagerWindowTest, AChangeTheDiskRefusesIsToldWithTryAgainUntilItIsSaved) {
    Notices notices;
    module->followNotices(notices);
    UnsavedChanges unsaved(*store, settings.get(), notices, executor, support);
    std::vector<std::string> alerts;
    unsaved.managerShows = [&] { return module->openWindow() != nullptr; };
    unsaved.alert = [&](const std::string& heading, const std::string& text, const std::string& label,
                        std::function<void()>) { alerts.push_back(heading + ": " + text + " [" + label + "]"); };
    unsaved.start();
    const std::string failure = "The file \u201Clibrary.json\u201D couldn\u2019t be saved.";
    const std::string told = UnsavedChanges::noticeText({failure}, {support});

    // With the Manager closed: an alert of its own, once, and the notice
    // waits in the Manager without opening it.
    std::filesystem::remove(file("library.json"));
    std::filesystem::create_directory(file("library.json"));
    store->mutate([](Library& library) { library.add(appShortcut("Renamed")); });
    advance(*store, 3);
    // The alert offers the Try Again it speaks of.
    EXPECT_EQ(alerts, std::vector<std::string>{"Changes Not Saved: " + told + " [Try Again]"});
    ASSERT_NE(notices.find(UnsavedChanges::noticeKey), nullptr);
    EXPECT_EQ(notices.find(UnsavedChanges::noticeKey)->text, told);
    EXPECT_EQ(module->openWindow(), nullptr);
    // A quit now would lose it.
    EXPECT_EQ(unsaved.beforeQuit(), UnsavedChanges::quitText({failure}, {support}));

    showAndSettle();
    EXPECT_EQ(labelTexts(module->view()->notices()), (std::vector<std::string>{told, "Try Again"}));
    Gtk::Button* tryAgain = nullptr;
    for (Gtk::Widget* at = module->view()->notices().get_first_child()->get_first_child(); at;
         at = at->get_next_sibling()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(at)) tryAgain = button;
    }
    ASSERT_NE(tryAgain, nullptr);
    // Still refused: the notice stays.
    g_signal_emit_by_name(tryAgain->gobj(), "clicked");
    executor.runPending();
    EXPECT_NE(notices.find(UnsavedChanges::noticeKey), nullptr);
    EXPECT_EQ(alerts.size(), 1u);

    // Once the folder takes it, Try Again writes it and the notice goes.
    std::filesystem::remove(file("library.json"));
    g_signal_emit_by_name(tryAgain->gobj(), "clicked");
    executor.runPending();
    EXPECT_EQ(notices.find(UnsavedChanges::noticeKey), nullptr);
    EXPECT_TRUE(labelTexts(module->view()->notices()).empty());
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), (std::vector<std::string>{"Example", "Renamed"}));
    EXPECT_EQ(unsaved.beforeQuit(), std::nullopt);

    // A removal the index refuses is a notice of its own, dismissed by hand.
    std::filesystem::remove(file("bars.json"));
    std::filesystem::create_directory(file("bars.json"));
    EXPECT_FALSE(store->removeBar(bar(2)));
    ASSERT_NE(notices.find(UnsavedChanges::refusedKey), nullptr);
    EXPECT_EQ(notices.find(UnsavedChanges::refusedKey)->text,
              UnsavedChanges::refusedText("The file \u201Cbars.json\u201D couldn\u2019t be saved.", support));
    // A copy, as the Manager's button takes it: the action removes its notice.
    std::function<void()> dismiss = notices.find(UnsavedChanges::refusedKey)->action;
    dismiss();
    EXPECT_EQ(notices.find(UnsavedChanges::refusedKey), nullptr);
}

// Settings the disk does not take are told with Try Again, naming the
// settings' folder and not the support folder, in the notice, the alert
// and the quit question; Try Again in the alert writes them.
TEST_F(ManagerWindowTest, SettingsTheDiskRefusesAreToldWithTheirFolderAndTryAgain) {
    const std::filesystem::path config = folder / "config";
    std::filesystem::create_directories(config);
    auto own = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(config / "settings.json", executor));
    // Read-only once read, as a bind mount under the running app makes it.
    auto refusing = std::make_unique<RefusingFolder>(config, RefusingFolder::Kind::readOnly);
    if (!refusing->made()) GTEST_SKIP() << "no read-only folder: " << refusing->why();
    Notices notices;
    UnsavedChanges unsaved(*store, own.get(), notices, executor, support);
    own->file().writeFailed = [&](const std::string&) { unsaved.update(); };
    std::vector<std::string> alerts;
    std::function<void()> tryAgain;
    unsaved.managerShows = [] { return false; };
    unsaved.alert = [&](const std::string& heading, const std::string& text, const std::string& label,
                        std::function<void()> action) {
        alerts.push_back(heading + ": " + text + " [" + label + "]");
        tryAgain = std::move(action);
    };
    unsaved.start();

    own->setAssistantsEnabled(!own->assistantsEnabled());
    const std::optional<std::string> failure = own->file().lastSaveError();
    ASSERT_TRUE(failure);
    const std::string told = UnsavedChanges::noticeText({*failure}, {config});
    EXPECT_NE(told.find(config.string()), std::string::npos) << told;
    EXPECT_EQ(told.find(support.string() + " "), std::string::npos) << told;
    ASSERT_NE(notices.find(UnsavedChanges::noticeKey), nullptr);
    EXPECT_EQ(notices.find(UnsavedChanges::noticeKey)->text, told);
    EXPECT_EQ(notices.find(UnsavedChanges::noticeKey)->actionLabel, "Try Again");
    EXPECT_EQ(alerts, std::vector<std::string>{"Changes Not Saved: " + told + " [Try Again]"});
    EXPECT_EQ(unsaved.beforeQuit(), UnsavedChanges::quitText({*failure}, {config}));

    // The library failing too: both folders are named.
    std::filesystem::remove(file("library.json"));
    std::filesystem::create_directory(file("library.json"));
    store->mutate([](Library& library) { library.add(appShortcut("Renamed")); });
    advance(*store, 3);
    const std::optional<std::string> both = unsaved.beforeQuit();
    ASSERT_TRUE(both);
    EXPECT_NE(both->find("folders " + support.string() + " and " + config.string()), std::string::npos) << *both;
    std::filesystem::remove(file("library.json"));
    store->retryWrites();

    // The alert's Try Again writes them once the folder takes them.
    refusing.reset();
    ASSERT_TRUE(tryAgain);
    tryAgain();
    EXPECT_EQ(own->file().lastSaveError(), std::nullopt);
    EXPECT_EQ(notices.find(UnsavedChanges::noticeKey), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(config / "settings.json"));
    EXPECT_EQ(unsaved.beforeQuit(), std::nullopt);
}

// The held list's note is shown whole, the bars' names in it too: a line's
// clamp cut it inside them ("libr…").
TEST_F(ManagerWindowTest, TheHeldListsNoteIsShownWhole) {
    module.reset();
    store.reset();
    std::filesystem::remove(file("bars.json"));
    std::filesystem::remove(file("bars.json.last-good"));
    std::filesystem::create_directory(file("bars.json"));
    for (const char* more : {"d", "e", "f", "a", "9", "8"}) {
        write("library-0000000" + std::string(more) + ".json", Library());
    }
    store = makeStore();
    ASSERT_TRUE(store->isIndexHeld());
    ASSERT_FALSE(store->barsNamedByFile().empty());
    module = ManagerModule::make(executor, *settings, *store, &inbox);
    showAndSettle();
    const std::string note = SidebarRules::heldIndexNote(*store->indexHeldError(), store->barsNamedByFile());
    ASSERT_GT(note.size(), DisplayText::lineLimit);
    const auto texts = labelTexts(sidebar());
    EXPECT_NE(std::find(texts.begin(), texts.end(), note), texts.end());
}

TEST_F(ManagerWindowTest, TheMarkPickerRingsTheAccountsColour) {
    const Session account(ID<Session>::make(), "work", 10);
    std::vector<std::int64_t> chosen;
    SessionMarkPicker picker(account, [&](std::int64_t index) { chosen.push_back(index); });
    EXPECT_EQ(picker.ringed(), 2);
    std::vector<Gtk::Button*> swatches;
    for (Gtk::Widget* child = picker.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(child)) swatches.push_back(button);
    }
    ASSERT_EQ(swatches.size(), 8u);
    // The ringed swatch still answers.
    for (std::size_t i : {7u, 2u}) g_signal_emit_by_name(swatches[i]->gobj(), "clicked");
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{7, 2}));
    SessionBadge badge(account, 15, -1);
    EXPECT_EQ(badge.shownIndex(), 7);
    EXPECT_EQ(badge.letter(), "W");
}
