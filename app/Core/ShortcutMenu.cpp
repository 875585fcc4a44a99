/*
 * Builds the rows of a shortcut's menu from a Context: ways to open it, the apps for it, its
 * settings and the way to the editor. rows() puts the parts together and leaves out those whose
 * callbacks or data the context lacks, so the helpers rely on what it checked. Building changes
 * nothing: a choice becomes an action that sends a ShortcutChange through onChange, or a size
 * through onSize, once its row is picked. Ticks show the state at build time. Apps and icons come
 * from optional lookups, and an absent lookup gives an empty result.
 */
#include "Core/ShortcutMenu.hpp"

#include "Library/BrowserAgent.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/PageZoom.hpp"
#include "Library/SizePreset.hpp"
#include "Library/URLTarget.hpp"
#include "Links/FolderOpenerCatalog.hpp"
#include "Support/MenuTitle.hpp"
#include "Support/RawValue.hpp"

#include <algorithm>
#include <utility>

namespace vellquin {

using Row = ShortcutMenu::Row;
using Change = std::function<void(const ShortcutChange&)>;

namespace {

// A row's action holds the callback and the values it needs, so it stays
// valid for as long as the row does.
std::function<void()> sending(const Change& change, ShortcutChange value) {
    return [change, value = std::move(value)] { change(value); };
}

const ShortcutMenu::Apps& appsOf(const ShortcutMenu::Context& context) {
    // Static because a reference to it is returned. Its lookups are all empty, so callers test
    // each one before the call, whether or not the context brought apps.
    static const ShortcutMenu::Apps none;
    return context.apps ? *context.apps : none;
}

std::optional<ShortcutMenu::App> findBrowser(const ShortcutMenu::Apps& apps, const std::string& desktopID) {
    return apps.browser ? apps.browser(desktopID) : std::nullopt;
}

MenuImage symbolPicture(const ShortcutMenu::Context& context, std::string_view name) {
    const auto& apps = appsOf(context);
    return apps.symbol ? apps.symbol(name) : MenuImage{};
}

std::string_view openModeTitle(OpenMode mode) {
    switch (mode) {
    case OpenMode::system: return "Open in Your Browser";
    case OpenMode::popover: return "Open in a Panel";
    case OpenMode::window: return "Open in a Window";
    }
    // Reached only by a value that is none of the cases above.
    return {};
}

// Needs context.browsing and a callable onOpen; rows() checks both before it calls this.
std::vector<Row> openModeRows(const ShortcutMenu::Context& context) {
    std::vector<Row> rows;
    for (OpenMode mode : allCases<OpenMode>()) {
        MenuImage image;
        switch (mode) {
        case OpenMode::system: image = ShortcutMenu::browserIcon(context); break;
        case OpenMode::popover: image = symbolPicture(context, "menubar.arrow.down.rectangle"); break;
        case OpenMode::window: image = symbolPicture(context, "macwindow"); break;
        }
        auto action = [change = context.onChange, open = context.onOpen, mode] {
            // The change goes out before the opening, so whoever opens the shortcut can already
            // see the new mode.
            change(ShortcutChange::openMode(mode));
            open(mode);
        };
        rows.push_back(Row::item(std::string(openModeTitle(mode)), std::move(action),
                                 context.browsing->openMode == mode, std::move(image)));
    }
    return rows;
}

// The settings of a page shown by the app itself, in a panel or a window. Needs context.browsing,
// which settingRows() has checked.
std::vector<Row> pageSettingRows(const ShortcutMenu::Context& context, const Change& change) {
    const ResolvedBrowsing& browsing = *context.browsing;
    std::vector<Row> rows;
    rows.push_back(ShortcutMenu::accountRows(context, change));

    // A size has a callback of its own and isn't sent as a ShortcutChange; without onSize the
    // submenu is left out. A current size that equals no preset ticks no row.
    if (context.onSize) {
        std::vector<Row> sizes;
        for (SizePreset preset : allCases<SizePreset>()) {
            const ContentSize presetSize = size(preset);
            sizes.push_back(Row::item(label(preset), [onSize = context.onSize, presetSize] { onSize(presetSize); },
                                      context.currentSize == presetSize));
        }
        rows.push_back(Row::submenu("Size", std::move(sizes)));
    }

    std::vector<Row> agents;
    for (BrowserAgent agent : allCases<BrowserAgent>()) {
        // Custom can't be picked here; while it is set, no agent in the submenu is ticked.
        if (agent == BrowserAgent::custom) continue;
        agents.push_back(Row::item(std::string(title(agent)), sending(change, ShortcutChange::userAgent(agent)),
                                   browsing.userAgent == agent));
    }
    rows.push_back(Row::submenu("Browser Agent", std::move(agents)));

    std::vector<Row> appearances;
    for (PageAppearance appearance : allCases<PageAppearance>()) {
        appearances.push_back(Row::item(std::string(title(appearance)),
                                        sending(change, ShortcutChange::pageAppearance(appearance)),
                                        browsing.pageAppearance == appearance));
    }
    rows.push_back(Row::submenu("Page Appearance", std::move(appearances)));

    std::vector<Row> zooms;
    for (double step : PageZoom::steps) {
        // The zoom is compared exactly, so a value that isn't one of the steps ticks no row.
        zooms.push_back(
            Row::item(PageZoom::title(step), sending(change, ShortcutChange::pageZoom(step)), browsing.pageZoom == step));
    }
    rows.push_back(Row::submenu("Zoom", std::move(zooms)));

    std::vector<Row> links;
    for (NewWindowLinks value : allCases<NewWindowLinks>()) {
        links.push_back(Row::item(std::string(title(value)), sending(change, ShortcutChange::newWindowLinks(value)),
                                  browsing.newWindowLinks == value));
    }
    rows.push_back(Row::submenu("Links That Open a New Window", std::move(links)));

    // A switch sends the opposite of what the menu was built with.
    rows.push_back(Row::item("Block Ads and Trackers", sending(change, ShortcutChange::blocksAds(!browsing.blocksAds)),
                             browsing.blocksAds));
    rows.push_back(Row::item("Reload Every Open", sending(change, ShortcutChange::reloadsOnOpen(!browsing.reloadsOnOpen)),
                             browsing.reloadsOnOpen));
    rows.push_back(Row::item("Keep Playing When Closed",
                             sending(change, ShortcutChange::keepsPlaying(!browsing.keepsPlaying)), browsing.keepsPlaying));
    // Only a window gets this switch; the menu for a panel ends with the one above.
    if (context.isWindow) {
        rows.push_back(Row::item("Always on Top", sending(change, ShortcutChange::staysOnTop(!browsing.staysOnTop)),
                                 browsing.staysOnTop));
    }
    return rows;
}

// The rows depend on the open mode: a shortcut that opens in the system's browser gets only the
// choice of browser, the other modes get the page settings. Without browsing neither appears, and
// for a group member without browsing the result is empty.
std::vector<Row> settingRows(const ShortcutMenu::Context& context, const Change& change) {
    std::vector<Row> rows;
    if (context.browsing) {
        if (context.browsing->openMode == OpenMode::system) {
            rows.push_back(ShortcutMenu::browserRows(context, change));
        } else {
            std::vector<Row> page = pageSettingRows(context, change);
            // Moved in one by one, so the page settings stand directly in the section and not in a
            // submenu.
            std::move(page.begin(), page.end(), std::back_inserter(rows));
        }
    }
    if (!context.isGroupMember) {
        const bool shown = context.shortcut.isInMenuBar;
        // Title and value turn together: a shortcut now shown reads "Remove from Panel" and sends
        // false, a hidden one reads "Show in Panel" and sends true.
        rows.push_back(Row::item(shown ? "Remove from Panel" : "Show in Panel",
                                 sending(change, ShortcutChange::showInMenuBar(!shown))));
    }
    return rows;
}

} // namespace

std::vector<Row> ShortcutMenu::rows(const Context& context) {
    std::vector<Row> rows;
    // Everything in this block sends changes, so without onChange only the edit row can remain.
    if (context.onChange) {
        if (context.browsing && context.onOpen) rows = openModeRows(context);
        if (context.onOpenFile) {
            if (auto section = openWithRows(context, context.onChange, context.onOpenFile)) {
                rows.push_back(std::move(*section));
            }
        }
        std::vector<Row> settings = settingRows(context, context.onChange);
        // An empty list gets no section, which would be a bare heading.
        if (!settings.empty()) rows.push_back(Row::section("Shortcut Settings", std::move(settings)));
    }
    // A group's own menu ends in "Edit <its name>…", the same editor.
    if (context.onEdit && !context.shortcut.isGroup()) {
        rows.push_back(Row::separator());
        rows.push_back(Row::item("Edit Shortcut…", context.onEdit));
    }
    return rows;
}

// None for a target that isn't a file or when the lookup offers no app, so rows() adds no heading
// without choices. The first row stands for no app of the shortcut's own and sends nullopt; the
// others send their desktop ID.
std::optional<Row> ShortcutMenu::openWithRows(const Context& context, const Change& change,
                                              const std::function<void()>& open) {
    const Target& target = context.shortcut.target;
    const FileTarget* file = target.fileTarget();
    if (!file) return std::nullopt;
    const Target::Kind kind = target.kind();
    const auto& source = appsOf(context);
    std::vector<App> candidates = source.openWith ? source.openWith(*file, kind, catalogueLimit) : std::vector<App>{};
    if (candidates.empty()) return std::nullopt;

    // Both lambdas copy what they hold, because the row's action runs long after the references
    // passed in here may have ended.
    auto choosing = [change, open](std::optional<std::string> desktopID) {
        return [change, open, desktopID = std::move(desktopID)] {
            // The choice is sent first, so the opening that follows can use the app just picked.
            // An empty open leaves it at the change.
            change(ShortcutChange::openWith(desktopID));
            if (open) open();
        };
    };
    const std::string& finderID = FolderOpenerCatalog::finder().bundleID;
    std::vector<Row> children;
    if (kind == Target::Kind::folder) {
        children.push_back(Row::item(FolderOpenerCatalog::finder().name, choosing(std::nullopt), !file->openWith,
                                     finderIcon(context)));
    } else {
        // Borrows the icon of the first candidate, so the order the lookup returns matters here;
        // the list is known not to be empty.
        children.push_back(Row::item("Default App", choosing(std::nullopt), !file->openWith, candidates.front().icon));
    }
    for (const App& app : candidates) {
        // For a folder the first row already stands for this one, and listing it again would show
        // it twice.
        if (app.desktopID == finderID) continue;
        children.push_back(Row::item(app.name, choosing(app.desktopID), file->openWith == app.desktopID, app.icon));
    }
    return Row::section("Open In", std::move(children));
}

// Two browsers matter here: the shortcut's own, which decides the tick, and the one used without
// it, which only names the default row.
Row ShortcutMenu::browserRows(const Context& context, const Change& change) {
    const auto& source = appsOf(context);
    const URLTarget* page = context.shortcut.target.urlTarget();
    const std::optional<std::string> own = page ? page->browserBundleID : std::nullopt;

    std::optional<App> fallback;
    // The app-wide browser comes first. If none is set, or its ID finds no app, the system's
    // default is tried; if that fails too, the row reads just "Default".
    if (context.appBrowserID) fallback = findBrowser(source, *context.appBrowserID);
    if (!fallback && source.systemDefaultBrowser) fallback = source.systemDefaultBrowser();

    std::vector<Row> children;
    children.push_back(Row::item(fallback ? "Default (" + fallback->name + ")" : "Default",
                                 sending(change, ShortcutChange::browser(std::nullopt)), !own,
                                 fallback ? fallback->icon : MenuImage{}));

    std::vector<App> browsers = source.browsers ? source.browsers(catalogueLimit) : std::vector<App>{};
    // The list is capped at catalogueLimit, so the shortcut's own browser may not be in it. It is
    // then looked up by ID and put at the end, so that its tick has a row; if the lookup finds
    // nothing, no row is ticked.
    if (own && std::none_of(browsers.begin(), browsers.end(), [&](const App& app) { return app.desktopID == *own; })) {
        if (auto chosen = findBrowser(source, *own)) browsers.push_back(std::move(*chosen));
    }
    if (!browsers.empty()) {
        children.push_back(Row::separator());
        for (App& browser : browsers) {
            // Compared before the row is made, while the browser's fields are all still in place;
            // only the icon is moved out.
            const bool isOn = own == browser.desktopID;
            children.push_back(Row::item(browser.name, sending(change, ShortcutChange::browser(browser.desktopID)), isOn,
                                         std::move(browser.icon)));
        }
    }
    return Row::submenu("Browser", std::move(children));
}

// A page is in one of three states: default, a named session or private. Each row sends the
// session and the private flag together, so picking one state also clears the others: Default
// sends none and false, a session its ID and false, Private none and true.
Row ShortcutMenu::accountRows(const Context& context, const Change& change) {
    const URLTarget* page = context.shortcut.target.urlTarget();
    const bool isPrivate = page && page->isPrivate;
    // Private wins over a session ID still stored, so the two are never ticked together.
    const std::optional<ID<Session>> own = page && !isPrivate ? page->sessionID : std::nullopt;

    std::vector<Row> children;
    children.push_back(Row::item("Default", sending(change, ShortcutChange::account(std::nullopt, false)),
                                 !isPrivate && !own));
    if (!context.sessions.empty()) children.push_back(Row::separator());
    for (const Session& session : context.sessions) {
        children.push_back(Row::item(shortenedForMenu(session.name, 30),
                                     sending(change, ShortcutChange::account(session.id, false)), own == session.id));
    }
    children.push_back(Row::separator());
    children.push_back(
        Row::item("Private", sending(change, ShortcutChange::account(std::nullopt, true)), isPrivate));
    return Row::submenu("Session", std::move(children));
}

// The picture for opening in the browser: the app the resolved settings name, else the one that
// handles the page's address. An ID that finds no app falls through to the second lookup, and a
// target that isn't a page gets an empty image.
MenuImage ShortcutMenu::browserIcon(const Context& context) {
    const URLTarget* page = context.shortcut.target.urlTarget();
    if (!page) return {};
    const auto& source = appsOf(context);
    if (context.browsing && context.browsing->browserBundleID && source.app) {
        if (auto app = source.app(*context.browsing->browserBundleID)) return app->icon;
    }
    if (source.appForURL) {
        if (auto app = source.appForURL(page->url)) return app->icon;
    }
    return {};
}

MenuImage ShortcutMenu::finderIcon(const Context& context) {
    const auto& source = appsOf(context);
    if (!source.app) return {};
    auto app = source.app(FolderOpenerCatalog::finder().bundleID);
    return app ? app->icon : MenuImage{};
}

} // namespace vellquin
