// The Manager with the keyboard alone, through real key presses on the test
// display: Tab and Shift+Tab move between the areas and leave the selection
// as it is, the arrows move within a list (in the sidebar they show a bar,
// as a click does), Ctrl+F goes to the search field, Enter opens the
// selected row's editor, Escape closes it, Delete removes the row, the
// Menu key (Shift+F10) opens a row's context menu, and a new link's editor
// starts in its Address field. Controls are found by
// their role and name, as a screen reader finds them.

#include "Features/Manager/ManagerSidebar.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Manager/ManagerView.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"
#include "UI/KeyboardFocus.hpp"

#include "app/Features/Editor/DraftFixtures.hpp"
#include "app/Features/Manager/ManagerModuleFixture.hpp"
#include "app/UI/KeyInput.hpp"
#include "app/UI/PersonInput.hpp"
#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

class ManagerKeyboardTest : public ManagerModuleTest {
public:
    void SetUp() override {
        ManagerModuleTest::SetUp();
        start({mail, tools});
        window = module->window().window();
        ASSERT_TRUE(iterateUntil([&] { return window->is_active(); })) << "the window never took the focus";
    }
    // The presses, one at a time, and what the app posts for later after
    // each, as its main loop runs it.
    bool keys(const std::string& pressed) {
        std::istringstream each(pressed);
        for (std::string key; each >> key;) {
            if (!pressKeys(*window, key)) return false;
            executor.runPending();
        }
        return true;
    }
    bool focusOn(GtkAccessibleRole role, const char* name) {
        // The focus can be moved by work the views posted to the executor.
        return iterateUntil([&] {
            executor.runPending();
            return focusIsOn(*window, role, name);
        }, waitLimit);
    }
    GtkWidget* find(GtkAccessibleRole role, const char* name) {
        return findByRole(GTK_WIDGET(window->gobj()), role, name);
    }
    // Whether the control's description, what a screen reader says after
    // its name, begins with the words.
    bool saysAtFirst(GtkAccessibleRole role, const char* name, const std::string& words) {
        GtkWidget* control = find(role, name);
        return control && saysAtFirst(control, words);
    }
    static bool saysAtFirst(GtkWidget* control, const std::string& words) {
        // GTK 4.8's test API answers an exact value, else the value held.
        char* held = gtk_test_accessible_check_property(GTK_ACCESSIBLE(control), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                                        words.c_str());
        if (!held) return true;
        const std::string said(held);
        g_free(held);
        return said.rfind(words, 0) == 0;
    }
    // The keyboard in a field of the open editor's form (its first), which
    // says the words first.
    bool editorHasTheKeyboardSaying(const std::string& words) {
        return iterateUntil([&] {
            executor.runPending();
            Gtk::Widget* form = module->editorDrawer().form();
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window->gobj()));
            GtkWidget* field = focus ? gtk_widget_get_ancestor(focus, GTK_TYPE_ENTRY) : nullptr;
            return form && field && gtk_widget_is_ancestor(field, form->gobj()) && saysAtFirst(field, words);
        }, waitLimit);
    }
    std::string barsFile() { return read<BarIndex>("bars.json") ? readText(folder / "bars.json") : ""; }
    static std::string readText(const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const Shortcut calc = appShortcut("Calc");
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    const Shortcut tools = groupShortcut("Tools", {calc});
    Gtk::Window* window = nullptr;
};

} // namespace

// Tab into the sidebar from a page that has no row there (the review of a
// document that could not be read) picks nothing: it switched to Settings.
TEST_F(ManagerKeyboardTest, TabIntoTheSidebarPicksNoPage) {
    module->request("proposal");
    executor.runPending();
    ASSERT_TRUE(module->route().selection().has_value());
    ASSERT_EQ(module->route().selection()->kind, ManagerSelection::Kind::proposal);
    GtkWidget* sidebar = find(GTK_ACCESSIBLE_ROLE_LIST, "Sidebar");
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(gtk_widget_child_focus(sidebar, GTK_DIR_TAB_FORWARD));
    executor.runPending();
    ASSERT_TRUE(module->route().selection().has_value());
    EXPECT_EQ(module->route().selection()->kind, ManagerSelection::Kind::proposal);
}

TEST_F(ManagerKeyboardTest, TabMovesBetweenTheAreasAndLeavesTheSelectionAsItIs) {
    GtkWidget* work = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Work, showing");
    ASSERT_NE(work, nullptr);
    gtk_widget_grab_focus(work);
    advance(*store, 1);
    const std::string before = barsFile();

    // Sidebar → Add → search → Import → outline, and back.
    ASSERT_TRUE(keys("Tab"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_BUTTON, "Add"));
    shoot("keyboard-add");
    ASSERT_TRUE(keys("Tab"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_SEARCH_BOX, "Search this bar"));
    ASSERT_TRUE(keys("shift+Tab shift+Tab"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Work, showing"));
    shoot("keyboard-sidebar");

    // Nothing was picked on the way: the same bar shows and its file stays.
    EXPECT_EQ(store->activeBarID(), bar(0));
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(bar(0)));
    advance(*store, 1);
    EXPECT_EQ(barsFile(), before);
}

TEST_F(ManagerKeyboardTest, ArrowsInTheSidebarShowABarAsAClickDoes) {
    GtkWidget* work = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Work, showing");
    ASSERT_NE(work, nullptr);
    gtk_widget_grab_focus(work);
    ASSERT_TRUE(keys("Down"));
    EXPECT_TRUE(iterateUntil([&] { return module->route().selection() == ManagerSelection::bar(bar(1)); }));
    EXPECT_EQ(store->activeBarID(), bar(1));
    // Up past the "Bars" heading lands on Settings: headings are skipped.
    ASSERT_TRUE(keys("Up Up"));
    EXPECT_TRUE(iterateUntil([&] { return module->route().selection() == ManagerSelection::settings(); }));

    // "New Bar" is a row the arrows reach, read as what it does (a bar may
    // be named "New Bar"); Enter on it makes a bar.
    ASSERT_TRUE(keys("Down Down Down"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Add New Bar"));
    ASSERT_TRUE(keys("Return"));
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return store->bars().size() == 3;
    }));
}

TEST_F(ManagerKeyboardTest, TabGoesFromALineThroughItsSwitchAndButtonsAndShiftTabBack) {
    GtkWidget* row = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail");
    ASSERT_NE(row, nullptr);
    gtk_widget_grab_focus(row);
    struct Stop {
        const char* keys;
        GtkAccessibleRole role;
        const char* name;
    };
    for (const Stop& stop : {Stop{"Tab", GTK_ACCESSIBLE_ROLE_SWITCH, "Show Mail in the panel"},
                             Stop{"Tab", GTK_ACCESSIBLE_ROLE_BUTTON, "Settings for Mail"},
                             Stop{"Tab", GTK_ACCESSIBLE_ROLE_BUTTON, "Delete Mail"},
                             Stop{"shift+Tab", GTK_ACCESSIBLE_ROLE_BUTTON, "Settings for Mail"},
                             Stop{"shift+Tab shift+Tab", GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail"},
                             // The line walked, Tab leaves the outline as before.
                             Stop{"shift+Tab", GTK_ACCESSIBLE_ROLE_BUTTON, "Import"}}) {
        SCOPED_TRACE(std::string(stop.keys) + " to " + stop.name);
        ASSERT_TRUE(keys(stop.keys));
        EXPECT_TRUE(focusOn(stop.role, stop.name));
    }
    // Space on the switch takes the line out of the panel.
    ASSERT_TRUE(keys("Tab Tab space"));
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        std::optional<Shortcut> now = store->library().find(mail.id);
        return now && !now->isInMenuBar;
    }));
}

TEST_F(ManagerKeyboardTest, AGroupLineSaysWhetherItIsOpenAndItsMembersTheirGroup) {
    GtkWidget* row = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Tools");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(gtk_test_accessible_check_state(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_STATE_EXPANDED, FALSE), nullptr);
    gtk_widget_grab_focus(row);
    ASSERT_TRUE(keys("Right"));
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        return find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Calc") != nullptr;
    }));
    row = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Tools");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(gtk_test_accessible_check_state(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_STATE_EXPANDED, TRUE), nullptr);
    EXPECT_EQ(gtk_test_accessible_check_property(GTK_ACCESSIBLE(find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Calc")),
                                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "In Tools"),
              nullptr);
    EXPECT_EQ(gtk_test_accessible_check_property(GTK_ACCESSIBLE(find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail")),
                                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "In the panel"),
              nullptr);
}

TEST_F(ManagerKeyboardTest, CtrlFGoesToTheSearchField) {
    GtkWidget* work = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Work, showing");
    ASSERT_NE(work, nullptr);
    gtk_widget_grab_focus(work);
    ASSERT_TRUE(keys("ctrl+f"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_SEARCH_BOX, "Search this bar"));
}

TEST_F(ManagerKeyboardTest, EnterOpensTheRowsEditorEscapeClosesItAndDeleteRemovesTheRow) {
    GtkWidget* row = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail");
    ASSERT_NE(row, nullptr);
    gtk_widget_grab_focus(row);
    ASSERT_TRUE(keys("Return"));
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        return view().isDrawerOpen();
    }));
    EXPECT_EQ(module->drawer().editing(), mail.id);
    // Opened by keys, the editor takes the keyboard at its first field and
    // says whose it is.
    EXPECT_TRUE(editorHasTheKeyboardSaying("Editing Mail."));

    ASSERT_TRUE(keys("Escape"));
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return !view().isDrawerOpen();
    }));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail"));
    shoot("keyboard-outline");

    ASSERT_TRUE(keys("Delete"));
    EXPECT_TRUE(iterateUntil([&] { return !store->library().find(mail.id); }));
    // The line in its place takes the keyboard and says what went.
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Tools"));
    EXPECT_TRUE(saysAtFirst(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Tools", "Mail deleted."));
}

TEST_F(ManagerKeyboardTest, ANewLinkStartsInItsAddressField) {
    GtkWidget* focusStop = find(GTK_ACCESSIBLE_ROLE_BUTTON, "Add");
    ASSERT_NE(focusStop, nullptr);
    // The button that takes the focus is the one read: the menu button
    // around it is layout, so "Add" is said once.
    GtkWidget* add = gtk_widget_get_ancestor(focusStop, GTK_TYPE_MENU_BUTTON);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(add)), GTK_ACCESSIBLE_ROLE_GENERIC);
    // The pointer rests at the sidebar's corner, away from where the menu
    // opens: GTK highlights the entry under the pointer, and Return would
    // take that one. A case before may have left the pointer anywhere.
    std::optional<RootPoint> corner;
    ASSERT_TRUE(iterateUntil([&] { return (corner = rootPointOf(view().sidebar(), 2.0, 2.0)).has_value(); }));
    movePointerTo(*corner);
    gtk_widget_grab_focus(add);
    // Open the menu, go down to "A Link" and take it.
    ASSERT_TRUE(keys("Return"));
    ASSERT_TRUE(iterateUntil([&] {
        GtkPopover* menu = gtk_menu_button_get_popover(GTK_MENU_BUTTON(add));
        return menu && gtk_widget_get_mapped(GTK_WIDGET(menu));
    }));
    // The menu opens on its first entry, "A Link", and Return takes it once
    // the entry has the focus, as a person sees it marked.
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_MENU_ITEM, "A Link"));
    ASSERT_TRUE(keys("Return"));
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return view().isDrawerOpen();
    }));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_TEXT_BOX, "Address"));

    // Typed, and the drawer closed with Escape: the bar keeps the link.
    ASSERT_TRUE(keys("n e w s period e x a m p l e period o r g"));
    ASSERT_TRUE(keys("Escape"));
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return !view().isDrawerOpen();
    }));
    std::vector<std::string> addresses;
    for (const Shortcut& shortcut : store->library().shortcuts) {
        if (const URLTarget* link = shortcut.target.urlTarget()) addresses.push_back(link->url.text());
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"https://mail.example/", "https://news.example.org"}));
}

TEST_F(ManagerKeyboardTest, TheMenuKeyOpensARowsContextMenu) {
    // Whether a menu shows anywhere in the window.
    std::function<bool(GtkWidget*)> menuShows = [&](GtkWidget* at) {
        if (GTK_IS_POPOVER_MENU(at) && gtk_widget_get_mapped(at)) return true;
        for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child)) {
            if (menuShows(child)) return true;
        }
        return false;
    };
    GtkWidget* root = GTK_WIDGET(window->gobj());
    for (auto [role, name] : {std::pair{GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Work, showing"},
                              std::pair{GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail"}}) {
        SCOPED_TRACE(name);
        GtkWidget* row = find(role, name);
        ASSERT_NE(row, nullptr);
        gtk_widget_grab_focus(row);
        // A line of the outline is picked as it is reached.
        if (std::string(name) == "Mail") {
            ASSERT_TRUE(keys("Return"));
        }
        ASSERT_TRUE(keys("shift+F10"));
        EXPECT_TRUE(iterateUntil([&] { return menuShows(root); }));
        ASSERT_TRUE(keys("Escape"));
        EXPECT_TRUE(iterateUntil([&] { return !menuShows(root); }));
    }
}

TEST_F(ManagerKeyboardTest, TheOutlineIsOneTabStopAndItsLinesKeepTheFocusThroughTheirMenu) {
    GtkWidget* work = find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Work, showing");
    ASSERT_NE(work, nullptr);
    gtk_widget_grab_focus(work);
    // Sidebar → Add → search → Import → the first line, through its own
    // switch and buttons, then out of the outline past the other lines, and
    // back onto the line.
    ASSERT_TRUE(keys("Tab Tab Tab Tab"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail"));
    ASSERT_TRUE(keys("Tab Tab Tab"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_BUTTON, "Delete Mail"));
    ASSERT_TRUE(keys("Tab"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Work, showing"));
    ASSERT_TRUE(keys("shift+Tab"));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail"));

    // Right opens the group under the arrows' line, Left closes it.
    ASSERT_TRUE(keys("Down Right"));
    EXPECT_TRUE(iterateUntil([&] { return find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Calc") != nullptr; }));
    ASSERT_TRUE(keys("Left"));
    EXPECT_TRUE(iterateUntil([&] { return find(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Calc") == nullptr; }));

    // Move to › Tools from the line's menu: the line lands in the group and
    // keeps the focus, so the keys go on from it.
    ASSERT_TRUE(keys("Up"));
    ASSERT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail"));
    ASSERT_TRUE(keys("shift+F10 Down Down Return Down Return"));
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        return store->library().parent(mail.id).has_value();
    }));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Mail"));
    // Deleted with its key, the focus goes on to a line beside it.
    ASSERT_TRUE(keys("Delete"));
    ASSERT_TRUE(iterateUntil([&] { return !store->library().find(mail.id); }));
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Calc"));
}

// A review by keys: Return applies from its heading line and from a
// check box (which it leaves checked), a line's edit button opens the
// editor with the keyboard in it, Escape there closes the editor alone and
// gives the keyboard back to the button, and after Apply the keyboard is on
// the line written, saying what was done.
TEST_F(ManagerKeyboardTest, AReviewIsAppliedByReturnItsEditorClosedByEscapeAndTheOutcomeSaid) {
    ProposalReviewView* review = nullptr;
    module->setPageProvider(ManagerSelection::Kind::proposal, [&](const ManagerSelection&) -> Gtk::Widget* {
        review = Gtk::make_managed<ProposalReviewView>(inbox, *store, executor, nullptr);
        review->onEdit = [this](const Shortcut& shortcut, bool member) { module->editProposed(shortcut, member); };
        // As the module has it: a proposal just arrived takes the keyboard.
        review->firstSight = [](std::uint64_t) { return true; };
        review->redraw();
        return review;
    });
    const Shortcut docs = draftLink("https://docs.example/", "Docs");
    const Shortcut wiki = draftLink("https://wiki.example/", "Wiki");
    Proposal proposal;
    proposal.source = "An assistant";
    proposal.bars.emplace_back(BarDestination::active(), std::vector<ProposedShortcut>{ProposedShortcut(docs),
                                                                                       ProposedShortcut(wiki)});
    std::vector<ProposalInbox::Decision> heard;
    inbox.present(proposal, std::nullopt, *store,
                  [&](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
    module->request("proposal");
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        return review && review->applyButton() && KeyboardFocus::isWithin(*review);
    })) << "the new review never took the keyboard";

    // The gear of the first change, by keys: the editor takes the keyboard.
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        return review->focusEntry(docs.id);
    }));
    ASSERT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_BUTTON, "Edit Docs"));
    ASSERT_TRUE(keys("Return"));
    EXPECT_TRUE(editorHasTheKeyboardSaying("Editing Docs."));
    EXPECT_TRUE(module->drawer().editingProposed());
    // Done says what it does here: nothing is saved yet.
    GtkWidget* done = find(GTK_ACCESSIBLE_ROLE_BUTTON, "Done");
    ASSERT_NE(done, nullptr);
    const char* says = gtk_widget_get_tooltip_text(done);
    EXPECT_NE(std::string(says ? says : "").find("nothing is saved until you apply"), std::string::npos);

    // Escape closes the editor alone; the keyboard goes back to the gear.
    ASSERT_TRUE(keys("Escape"));
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return !view().isDrawerOpen();
    }));
    EXPECT_TRUE(inbox.proposal().has_value()) << "Escape in the editor declined the proposal";
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_BUTTON, "Edit Docs"));

    // Onto the check box, then Return: applied, nothing left out.
    ASSERT_TRUE(keys("shift+Tab"));
    ASSERT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_CHECKBOX, "Docs"));
    ASSERT_TRUE(keys("Return"));
    ASSERT_TRUE(iterateUntil([&] {
        executor.runPending();
        store->waitForWrites();
        return heard.size() == 1;
    }));
    EXPECT_TRUE(heard[0].leftOut.empty());
    EXPECT_TRUE(focusOn(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Docs"));
    EXPECT_TRUE(saysAtFirst(GTK_ACCESSIBLE_ROLE_LIST_ITEM, "Docs", "2 added."));
}
