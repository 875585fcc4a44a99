// The Manager as a screen reader meets it: in each of its states every
// control a person can reach has a name.

#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Manager/BarContentsView.hpp"
#include "Features/Manager/EditorDrawer.hpp"
#include "Features/Manager/ManagerSidebar.hpp"
#include "Features/Manager/ManagerView.hpp"

#include "app/Features/Manager/ManagerModuleFixture.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "app/Features/Editor/DraftFixtures.hpp"
#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

class ManagerAccessibilityTest : public ManagerModuleTest {};

// One way into a state of the Manager. The name labels failures, and reach gets the fixture passed
// in, because the lambdas are built as plain values and use its members through that reference.
struct State {
    const char* name;
    std::function<void(ManagerAccessibilityTest&, const std::vector<Shortcut>&)> reach;
};

} // namespace

// Walks one window through all states in turn and applies the same three checks to each. Nothing
// is rebuilt between states, so what one leaves behind, such as the followed notices, can still be
// there for the next; keep that in mind when reordering the list.
TEST_F(ManagerAccessibilityTest, EveryControlInEveryStateHasAName) {
    const Shortcut calc = appShortcut("Calc");
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    // Calc is not in the bar by itself, only inside Tools, so editing it reaches the form of a
    // group's member.
    const Shortcut tools = groupShortcut("Tools", {calc});
    const std::vector<Shortcut> shortcuts{mail, tools};
    start(shortcuts);

    // Makes a reach step for one shortcut, keeping a copy of its id. The drawer opens on a later
    // turn of the executor, so the pending work has to run before the check. A failed ASSERT in
    // here leaves only this lambda, not the test.
    auto editing = [](const Shortcut& shortcut) {
        return [id = shortcut.id](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) {
            test.module->editShortcut(id, EditorOpening::plain);
            test.executor.runPending();
            ASSERT_TRUE(test.view().isDrawerOpen());
        };
    };
    // The icon picker open on a tab, its segment pressed as a click does.
    auto pickerTab = [&](const char* tab) {
        // The tab is captured by value because it is a parameter that is gone once pickerTab
        // returns; editing and mail are locals of the test and outlive the list of states.
        return [&editing, &mail, tab](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) {
            editing(mail)(test, {});
            auto* form = dynamic_cast<ShortcutEditorView*>(test.module->editorDrawer().form());
            ASSERT_NE(form, nullptr);
            g_signal_emit_by_name(form->iconButton().gobj(), "clicked");
            // The search below walks the widget tree, so the picker has to be up before it starts.
            test.settle();
            // A tab of the picker is read as one of several choices.
            GtkWidget* segment = findByRole(GTK_WIDGET(test.module->window().window()->gobj()),
                                            GTK_ACCESSIBLE_ROLE_RADIO, tab);
            ASSERT_NE(segment, nullptr) << tab;
            gtk_widget_activate(segment);
            test.executor.runPending();
            test.settle();
        };
    };
    const std::vector<State> states{
        {"a bar's outline", [](ManagerAccessibilityTest&, const std::vector<Shortcut>&) {}},
        {"the drawer on a link", editing(mail)},
        {"the drawer on a group", editing(tools)},
        {"the drawer on an app in a group", editing(calc)},
        {"the icon picker",
         [&](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) {
             editing(mail)(test, {});
             auto* form = dynamic_cast<ShortcutEditorView*>(test.module->editorDrawer().form());
             ASSERT_NE(form, nullptr);
             g_signal_emit_by_name(form->iconButton().gobj(), "clicked");
             test.settle();
         }},
        {"the icon picker's symbols", pickerTab("Symbol")},
        {"the icon picker's emoji", pickerTab("Emoji")},
        {"the icon picker's letters", pickerTab("Letter")},
        {"an empty bar",
         [](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) {
             test.module->request("bar " + test.bar(1).uuid.text());
         }},
        {"a new bar's name field", [](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) {
             test.view().sidebar().newBar();
         }},
        {"an account", [](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) {
             test.view().sidebar().newSession();
             // The front() below needs a session in the store, so the new one has to be made
             // first. Going to the bar and back then reaches the account by its route.
             test.executor.runPending();
             test.module->request("bar " + test.bar(0).uuid.text());
             test.module->request("session " + test.store->sessions().front().id.uuid.text());
         }},
        {"a notice above the page",
         [](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) {
             // Outlives the module, as the root's does.
             static Notices notices;
             test.module->followNotices(notices);
             notices.add("settings", "Vellquin can\u2019t keep its settings. Make sure /c is a folder you can write in.");
         }},
        {"settings", [](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) { test.module->request("settings"); }},
        {"about", [](ManagerAccessibilityTest& test, const std::vector<Shortcut>&) { test.module->request("about"); }},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        // Each state starts from the first bar's outline, whatever page the one before ended on.
        module->request("bar " + bar(0).uuid.text());
        executor.runPending();
        state.reach(*this, shortcuts);
        executor.runPending();
        settle();
        Gtk::Window* window = module->window().window();
        ASSERT_NE(window, nullptr);
        // These are EXPECTs, so one state with an unnamed control does not keep the later states
        // from being checked.
        std::vector<std::string> unnamed = unnamedControls(*window);
        // Popovers are windows of their own, under the widget they point at.
        EXPECT_EQ(unnamed, std::vector<std::string>{}) << state.name;
        EXPECT_EQ(heardTwice(*window), std::vector<std::string>{}) << state.name;
        EXPECT_EQ(typeNamedParts(*window), std::vector<std::string>{}) << state.name;
        // Ends the edit so that the next state does not begin with this one's drawer open.
        if (view().isDrawerOpen()) module->drawer().clearEditing();
        executor.runPending();
    }
}
