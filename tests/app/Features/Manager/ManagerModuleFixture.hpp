#pragma once
// The Manager module over a temporary support folder with two bars (Work
// showing, Home), a fake clock for the store and the drawer's later turns,
// and the editor's services, for the tests of the drawer and the bar's
// contents on a real display.

#include "Features/Manager/ManagerModule.hpp"

#include "App/AppSettings.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Storage/PreferencesFile.hpp"

#include "app/Features/Opening/OpeningFakes.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

namespace vellquin::testing {

class ManagerModuleTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        index = writeBars({{"Work", "library.json"}, {"Home", "library-0000000b.json"}});
        write("library-0000000b.json", Library());
        write("sessions.json", SessionIndex());
    }
    void TearDown() override {
        if (module && module->window().window()) module->window().window()->destroy();
        module.reset();
        settings.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }

    // The showing bar holds the shortcuts; the window is shown on it.
    void start(std::vector<Shortcut> shortcuts) {
        write("library.json", Library(1, std::move(shortcuts)));
        store = makeStore();
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
        module = ManagerModule::make(executor, *settings, *store, &inbox);
        module->useEditor({icons, resolver, apps, bookmarks});
        module->request("");
        iterateUntil([&] { return module->window().window()->get_mapped(); });
        executor.runPending();
    }
    ManagerView& view() { return *module->view(); }
    ID<Bar> bar(std::size_t i) const { return index.bars[i].id; }
    // Lets the main loop draw what changed.
    static void settle() {
        for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, false);
    }

    BarIndex index;
    PreferencesFile editorPreferences{folder / "editor.json", executor};
    SlackWorkspaceStore slack{editorPreferences};
    AppLinkResolver resolver{slack, AppLinks::everyAppInstalled};
    IconRenderer icons;
    FakeApps apps;
    BookmarkAccess bookmarks{Bytes(32, 7)};
    ProposalInbox inbox;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<ManagerModule> module;
};

} // namespace vellquin::testing
