// The introduction with the Manager's editor drawer, wired as the root
// wires them: a new shortcut opens the drawer on itself, a blank link left
// untouched goes when the drawer closes, and one left open at quit loads
// again on the next start with nothing set aside as damaged.
#include "Features/Welcome/WelcomeModule.hpp"
#include "Platform/X11Placement.hpp"

#include "app/Features/Manager/ManagerModuleFixture.hpp"
#include "app/UI/PersonInput.hpp"

#include <gtkmm/button.h>

#include <algorithm>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

class WelcomeEditorTest : public ManagerModuleTest {
public:
    void TearDown() override {
        welcome.reset();
        ManagerModuleTest::TearDown();
    }
    // The Manager on the showing bar, and the introduction on its kinds step.
    void open() {
        start({appShortcut("Calc")});
        welcome = WelcomeModule::make(executor, *settings, *store);
        std::weak_ptr<ManagerModule> manager = module;
        welcome->editShortcut = [manager](ID<Shortcut> id, const EditorOpening& opening) {
            if (auto shown = manager.lock()) shown->editShortcut(id, opening);
        };
        welcome->showWelcome();
        welcome->welcome().advance();
    }
    void choose(const std::string& title) {
        for (const WelcomeView::ShownRow& row : welcome->view()->rows(WelcomeView::Page::kinds)) {
            if (row.row.title == title) {
                g_signal_emit_by_name(row.button->gobj(), "clicked");
                // The drawer takes the request on a later turn.
                executor.runPending();
                return;
            }
        }
        ADD_FAILURE() << "no row " << title;
    }
    const Shortcut& last() const { return store->realLibrary().shortcuts.back(); }
    std::vector<std::string> writtenNames() {
        advance(*store, 1);
        std::vector<std::string> names;
        for (const Shortcut& shortcut : read<Library>("library.json").value_or(Library()).shortcuts) {
            names.push_back(shortcut.name);
        }
        return names;
    }

    std::shared_ptr<WelcomeModule> welcome;
};

TEST_F(WelcomeEditorTest, AWebsiteOpensTheDrawerOnABlankLinkThatGoesWhenClosedUntouched) {
    open();
    choose("A website");
    const Shortcut link = last();
    ASSERT_NE(link.target.urlTarget(), nullptr);
    EXPECT_EQ(link.target.urlTarget()->url.text(), "https://");
    EXPECT_TRUE(link.isInMenuBar);
    EXPECT_TRUE(view().isDrawerOpen());
    EXPECT_EQ(module->drawer().editing(), link.id);
    EXPECT_TRUE(welcome->window().isShown()) << "the introduction stays";

    g_signal_emit_by_name(module->editorDrawer().doneButton().gobj(), "clicked");
    EXPECT_FALSE(view().isDrawerOpen());
    EXPECT_FALSE(store->realLibrary().find(link.id).has_value());
    EXPECT_EQ(writtenNames(), (std::vector<std::string>{"Calc"}));
}

TEST_F(WelcomeEditorTest, ABlankLinkLeftInTheDrawerAtQuitLoadsOnTheNextStart) {
    open();
    choose("A website");
    const ID<Shortcut> made = last().id;
    ASSERT_EQ(module->drawer().editing(), made);
    // Quit with the drawer open: what the root's willTerminate() does.
    store->flush();
    welcome.reset();
    module->window().window()->destroy();
    module.reset();
    store.reset();

    store = makeStore();
    EXPECT_EQ(store->loadState().kind, Kind::loaded);
    ASSERT_TRUE(store->realLibrary().find(made).has_value());
    const Shortcut link = *store->realLibrary().find(made);
    EXPECT_EQ(link.name, "");
    EXPECT_EQ(link.target.urlTarget()->url.text(), "https://");
    for (const std::string& name : filesInFolder()) EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
}

TEST_F(WelcomeEditorTest, ThreeAppsFromTheFlowOpenTheDrawerOnTheThird) {
    open();
    std::vector<AddShortcutFlow::Choice> asked;
    welcome->pickItems = [&](AddShortcutFlow::Choice choice, AddShortcutFlow::Done done) {
        asked.push_back(choice);
        AddShortcutFlow::Drafts drafts;
        for (const char* name : {"Files", "Terminal", "Text Editor"}) {
            drafts.push_back({Target::app(AppTarget(std::string("org.gnome.") + name)), name});
        }
        done(std::move(drafts));
    };
    choose("An app");
    EXPECT_EQ(asked, (std::vector<AddShortcutFlow::Choice>{AddShortcutFlow::Choice::apps}));
    EXPECT_EQ(writtenNames(), (std::vector<std::string>{"Calc", "Files", "Terminal", "Text Editor"}));
    EXPECT_TRUE(view().isDrawerOpen());
    EXPECT_EQ(module->drawer().editing(), last().id);
}

} // namespace

// The Manager moved under the introduction while the pointer rests on the
// introduction (a click on its way): the introduction stays under the
// pointer, whatever time passes, and moves off the Manager once the
// pointer leaves it.
TEST_F(WelcomeEditorTest, AMoveOfTheManagerLeavesTheIntroductionUnderThePointerUntilItLeaves) {
    open();
    welcome->managerWindow = [this] { return module->window().window(); };
    choose("A website");
    Gtk::Window& manager = *module->window().window();
    Gtk::Window& panel = *welcome->window().window();
    ASSERT_TRUE(iterateUntil([&] { return X11Placement::origin(manager) && X11Placement::origin(panel); }));
    // On top, as a window manager keeps it (none runs here).
    panel.present();
    settle();
    const X11Placement::Point at = *X11Placement::origin(panel);
    movePointerTo({at.x + 30, at.y + 30});
    settle();

    // Moved under it, not by the pointer (kept inside the work area).
    const X11Placement::Point before = *X11Placement::origin(manager);
    ASSERT_TRUE(X11Placement::moveTo(manager, {at.x - manager.get_width() / 2, at.y}));
    ASSERT_TRUE(iterateUntil([&] { return X11Placement::origin(manager) != before; }));
    settle();
    const X11Placement::Rect moved = *X11Placement::frameRect(manager);
    const X11Placement::Rect over = *X11Placement::frameRect(panel);
    ASSERT_TRUE(moved.x < over.x + over.width && over.x < moved.x + moved.width && moved.y < over.y + over.height &&
                over.y < moved.y + moved.height)
        << "the Manager is not under the introduction";
    executor.advance(seconds(1.0));
    settle();
    EXPECT_EQ(X11Placement::origin(panel), at) << "moved from under the pointer";

    // The pointer goes: the introduction keeps clear of the Manager again.
    const X11Placement::Rect managerBox = *X11Placement::frameRect(manager);
    movePointerTo({managerBox.x + managerBox.width / 2, managerBox.y + managerBox.height - 10});
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return X11Placement::origin(panel) != at;
    }));
}
