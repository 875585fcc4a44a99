#pragma once
// The Manager module over a temporary support folder with two bars (Work
// showing, Home), a fake clock for the store and the drawer's later turns,
// and the editor's services, for the tests of the drawer and the bar's
// contents on a real display.

#include "Features/Manager/ManagerModule.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Storage/PreferencesFile.hpp"

#include "app/Features/Opening/OpeningFakes.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <cstdlib>
#include <string>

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
        open();
    }
    // The store over what the folder holds, and the window shown on it.
    void open() {
        store = makeStore();
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
        module = ManagerModule::make(executor, *settings, *store, &inbox);
        module->useEditor({icons, resolver, apps, bookmarks, PageTitle::fetcher(std::make_shared<PageTitle>())});
        module->request("");
        iterateUntil([&] { return module->window().window()->get_mapped(); });
        executor.runPending();
    }
    ManagerView& view() { return *module->view(); }
    ID<Bar> bar(std::size_t i) const { return index.bars[i].id; }
    // Lets the window take in the input sent to the display, run what that
    // set off, and draw what changed.
    void settle() {
        EXPECT_TRUE(xRoundTrip());
        EXPECT_TRUE(untilIdle());
        Gtk::Window* window = module ? module->window().window() : nullptr;
        if (window && window->get_realized()) {
            EXPECT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
        }
    }

    // Keeps a picture of the window when VELLQUIN_MANAGER_SHOT names a
    // folder, drawn by the window's own renderer.
    void shoot(const std::string& name) {
        const char* shots = std::getenv("VELLQUIN_MANAGER_SHOT");
        Gtk::Window* window = module->window().window();
        if (!shots || !window) return;
        settle();
        GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(window->gobj()));
        const int width = window->get_width();
        const int height = window->get_height();
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        ASSERT_NE(node, nullptr);
        GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window->gobj()));
        graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
        const std::string file = std::string(shots) + "/" + name + ".png";
        EXPECT_TRUE(gdk_texture_save_to_png(texture, file.c_str()));
        g_object_unref(texture);
        gsk_render_node_unref(node);
        g_object_unref(paintable);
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
