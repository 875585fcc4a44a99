// The introduction with the Manager's editor drawer, wired as the root
// wires them: a new shortcut opens the drawer on itself, a blank link left
// untouched goes when the drawer closes, and one left open at quit loads
// again on the next start with nothing set aside as damaged.
#include "Features/Welcome/WelcomeModule.hpp"

#include "app/Features/Manager/ManagerModuleFixture.hpp"

#include <gtkmm/button.h>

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
