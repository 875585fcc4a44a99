// The apps the context rows name, over a stand-in desktop whose browser and
// file manager are desktop entries with icon files of their own, read by
// GIO as the app reads installed apps.

#include "Features/MenuBar/MenuApps.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/BrowserCatalog.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Links/FolderOpenerCatalog.hpp"
#include "Platform/DBusMenu.hpp"
#include "Platform/MainLoopExecutor.hpp"

#include "app/Features/MenuBar/MenuRowsText.hpp"
#include "app/Features/Opening/OpeningFakes.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Library/TreeHelpers.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vellquin::testing {
namespace {

// The bytes of the icon-data property of the row with that label, anywhere
// in a GetLayout answer; nothing when the row has none or is not there.
std::optional<std::string> iconData(GVariant* node, const std::string& label) {
    // A layout node is the triple of id, property map and children, hence indexes 1 and 2. Each
    // child value comes with a reference of its own, so the function has one exit, after both are
    // released.
    GVariant* props = g_variant_get_child_value(node, 1);
    GVariant* children = g_variant_get_child_value(node, 2);
    const gchar* text = nullptr;
    std::optional<std::string> found;
    // The "&s" format lends a pointer into props instead of copying, so text may be read only
    // while props is still held.
    if (g_variant_lookup(props, "label", "&s", &text) && label == text) {
        if (GVariant* icon = g_variant_lookup_value(props, "icon-data", G_VARIANT_TYPE_BYTESTRING)) {
            gsize size = 0;
            // The array belongs to icon, so it is copied before icon is released. The explicit
            // size keeps zero bytes, which image data may contain.
            const void* bytes = g_variant_get_fixed_array(icon, &size, 1);
            found = std::string(static_cast<const char*>(bytes), size);
            g_variant_unref(icon);
        } else {
            // An empty string means the row exists without an icon. It also ends the search, since
            // found then holds a value.
            found = "";
        }
    }
    // Depth first, stopping at the first match, so of two rows with the same label the earlier one
    // counts. Children arrive boxed in variants, so each takes two releases: the box and the node
    // inside.
    for (gsize i = 0; !found && i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        found = iconData(child, label);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(props);
    g_variant_unref(children);
    return found;
}

class MenuAppsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(folder / "web.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                                             R"(<rect width="16" height="16" fill="#2060c0"/></svg>)";
        browser = entry("example-browser.desktop", "Example Browser");
        files = entry("example-files.desktop", "Files");
        // The two maps must agree: entries leads from an entry's path to its id and name, byID
        // from the id back to the path.
        apps.entries[browser] = {"org.example.Browser", "Example Browser"};
        apps.entries[files] = {FolderOpenerCatalog::finder().bundleID, "Files"};
        apps.byID["org.example.Browser"] = browser;
        apps.byID[FolderOpenerCatalog::finder().bundleID] = files;
        // installBrowser changes apps after this point, and the tests count on source seeing those
        // changes.
        source = std::make_shared<ShortcutMenu::Apps>(MenuApps::make(images, BookmarkAccess({}), apps));
    }

    // A desktop entry whose icon is the file web.svg beside it.
    std::string entry(const std::string& name, const std::string& title) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << title
                            << "\nExec=/bin/true %U\nIcon=" << (folder / "web.svg").string() << "\n";
        return path;
    }
    // The browser answers https: addresses and is the desktop's browser.
    void installBrowser(const std::string& page) {
        // Defaults are keyed by the full address text, so only this page and the catalog's probe
        // address get the browser.
        apps.defaults[page] = browser;
        apps.defaults[BrowserCatalog::probe().text()] = browser;
        apps.handlers[BrowserCatalog::probe().text()] = {browser};
    }

    // The page must have a URL target, as the pointer is followed unchecked.
    ShortcutMenu::Context pageContext(const Shortcut& page) const {
        ShortcutMenu::Context context{.shortcut = page};
        context.apps = source;
        context.browsing = page.target.urlTarget()->resolved(BrowsingDefaults::standard());
        context.onOpen = [](OpenMode) {};
        context.onChange = [](const ShortcutChange&) {};
        return context;
    }

    TemporaryFolder folder;
    FakeApps apps;
    IconRenderer renderer;
    // Built from renderer, so it has to be declared after it: members are initialised in order of
    // declaration and destroyed in reverse.
    std::shared_ptr<MenuImages> images = std::make_shared<MenuImages>(renderer);
    std::string browser;
    std::string files;
    std::shared_ptr<const ShortcutMenu::Apps> source;
};

TEST_F(MenuAppsTest, OpenInYourBrowserCarriesTheBrowsersIconToTheHost) {
    // Two connections, so the menu is read over the bus as a separate tray host would read it.
    Connection app = newBusConnection();
    Connection host = newBusConnection();
    ASSERT_TRUE(app && host) << "no session bus: run under dbus-run-session";
    Shortcut page = webShortcut("news");
    page.target.urlTarget()->openMode = OpenMode::system;
    const std::string address = page.target.urlTarget()->url.text();

    struct Case {
        const char* name;
        bool installed;
        bool hasIcon;
    };
    // The installed case has to come last: installBrowser changes the fixture's apps and nothing
    // undoes it between rounds.
    for (const Case& row : {Case{"no browser for the address", false, false}, Case{"a browser installed", true, true}}) {
        SCOPED_TRACE(row.name);
        if (row.installed) installBrowser(address);
        MainLoopExecutor executor;
        // A new menu each round, on the same path. The second export can succeed only if the first
        // menu gave the path up on leaving scope.
        DBusMenu menu(executor);
        ASSERT_TRUE(menu.exportOn(app.get(), "/MenuBar"));
        menu.setItems(ShortcutMenu::rows(pageContext(page)));
        // Parent 0 is the root, depth -1 asks for the whole tree, and an empty name list asks for
        // every property. The answer is a revision followed by the layout, so the layout is child
        // 1.
        Reply reply = call(host.get(), g_dbus_connection_get_unique_name(app.get()), "/MenuBar",
                           "com.canonical.dbusmenu", "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        ASSERT_TRUE(reply.error.empty()) << reply.error;
        GVariant* layout = g_variant_get_child_value(reply.value.gobj(), 1);
        const std::optional<std::string> icon = iconData(layout, "Open in Your Browser");
        g_variant_unref(layout);
        // Tells a missing row from a row without an icon; the first case expects the row to be
        // there with no image.
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(!icon->empty(), row.hasIcon);
        if (row.hasIcon) {
            // The first four bytes of the PNG signature. The hex escape ends at P, which is not a
            // hex digit.
            EXPECT_EQ(icon->substr(0, 4), "\x89PNG");
        }
    }
}

TEST_F(MenuAppsTest, AppsAreNamedWithTheirIconsDrawnOncePerEntry) {
    Shortcut page = webShortcut("news");
    installBrowser(page.target.urlTarget()->url.text());
    const std::optional<ShortcutMenu::App> byID = source->app("org.example.Browser");
    ASSERT_TRUE(byID.has_value());
    EXPECT_EQ(byID->name, "Example Browser");
    EXPECT_FALSE(byID->icon.empty());
    const std::optional<ShortcutMenu::App> forPage = source->appForURL(page.target.urlTarget()->url);
    ASSERT_TRUE(forPage.has_value());
    // The id and the page's address lead to the same desktop entry, so both answers must share one
    // icon.
    EXPECT_EQ(forPage->icon.sharedBytes(), byID->icon.sharedBytes());
    EXPECT_EQ(source->app("org.example.Missing"), std::nullopt);

    // The browser rows and the file manager's row of a folder.
    page.target.urlTarget()->openMode = OpenMode::system;
    // The tick sits on Default, which names the desktop's browser in brackets, while the same
    // browser also has a row of its own.
    EXPECT_EQ(text({*find(ShortcutMenu::rows(pageContext(page)), {"Shortcut Settings", "Browser"})}),
              "Browser >\n  Default (Example Browser) ✓ [img]\n  —\n  Example Browser · [img]\n");
    FileTarget target(Bookmark({}, "/home/me/Projects"));
    ShortcutMenu::Context folderContext{.shortcut = Shortcut(ID<Shortcut>::make(), "Projects", Target::folder(target))};
    folderContext.apps = source;
    folderContext.onChange = [](const ShortcutChange&) {};
    folderContext.onOpenFile = [] {};
    // Files is the one file manager set up, filed under the catalog's finder id, so it is the
    // single row and carries the tick.
    EXPECT_EQ(text({*find(ShortcutMenu::rows(folderContext), {"Open In"})}), "# Open In\n  Files ✓ [img]\n");
}

} // namespace
} // namespace vellquin::testing
