#pragma once
// A shortcut's context menu as data: a tree of rows built afresh from what
// the host can do (Context), handed as they are to GTK (buildMenu), to the
// tray (DBusMenu) and to the app's own popup menu. Building rows changes
// nothing; a row's action calls one of the host's callbacks, and an absent
// callback leaves out the rows that need it.
//
// The same row vocabulary carries the menus of groups and of the app's own
// icon (GroupMenuBuilder, AppMenu), which need what context rows do not:
// disabled rows, key equivalents and tool tips. A tray host shows neither
// key equivalents nor tool tips: only the app's own popup menu draws them.
//
// The apps the rows name (browsers, apps that open a file or folder, their
// icons) come from the context's Apps; unset functions give no apps. Main
// thread only.

#include "Library/ContentSize.hpp"
#include "Library/FileTarget.hpp"
#include "Library/OpenMode.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Library/Session.hpp"
#include "Library/Shortcut.hpp"
#include "Library/ShortcutChange.hpp"
#include "Library/Target.hpp"
#include "Platform/MenuModel.hpp"
#include "Support/URL.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellquin {

struct ShortcutMenu {
    // The rows are the menus' own (MenuRow): the same tree GTK draws whole
    // goes to the tray and to the popup menu.
    using Row = MenuRow;

    // One app the rows can name, with its icon at menu size.
    struct App {
        std::string desktopID;
        std::string name;
        // PNG, 16 by 16; empty for none.
        MenuImage icon;
        friend bool operator==(const App&, const App&) = default;
    };

    // Where the rows learn about installed apps: the menu bar fills one
    // from its browser and open-with catalogues and the desktop's apps.
    struct Apps {
        // Browsers, at most `limit`, in the catalogue's order.
        std::function<std::vector<App>(std::size_t limit)> browsers;
        // The installed browser with that id.
        std::function<std::optional<App>(const std::string& desktopID)> browser;
        // The desktop's default browser.
        std::function<std::optional<App>()> systemDefaultBrowser;
        // Apps that can open the file or folder, at most `limit`.
        std::function<std::vector<App>(const FileTarget&, Target::Kind, std::size_t limit)> openWith;
        // The installed app with that id.
        std::function<std::optional<App>(const std::string& desktopID)> app;
        // The app the desktop opens the address with.
        std::function<std::optional<App>(const URL&)> appForURL;
        // A symbol ("macwindow") as a PNG at menu size; empty when unknown.
        std::function<MenuImage(std::string_view symbol)> symbol;
    };

    // Every field but the shortcut has a default, so that designated
    // initialisers name only what the host gives.
    struct Context {
        Shortcut shortcut;
        // Only for a web page the app can show: its options with the
        // app-wide defaults filled in.
        std::optional<ResolvedBrowsing> browsing{};
        // The browsing accounts, in the library's order.
        std::vector<Session> sessions{};
        // The app-wide default browser; absent: the system's.
        std::optional<std::string> appBrowserID{};
        // The page's size in its current surface, when the host knows it.
        std::optional<ContentSize> currentSize{};
        std::function<void(OpenMode)> onOpen{};
        std::function<void()> onOpenFile{};
        std::function<void(ContentSize)> onSize{};
        std::function<void(const ShortcutChange&)> onChange{};
        std::function<void()> onEdit{};
        // The page is (being) shown in a browser window of its own.
        bool isWindow = false;
        // The shortcut lies inside a group.
        bool isGroupMember = false;
        // The installed apps the rows may name; none: no apps.
        std::shared_ptr<const Apps> apps{};
    };

    // The catalogues are asked for at most this many apps.
    static constexpr std::size_t catalogueLimit = 12;

    // The top-level rows, in order. Never fails; may give no rows.
    static std::vector<Row> rows(const Context& context);
    // The rows with every submenu made when it opens made now, for a menu
    // that is drawn whole at once (buildMenu leaves images and key
    // equivalents out).
    static std::vector<Row> filled(std::vector<Row> rows) { return filledRows(std::move(rows)); }
    static std::vector<MenuRow> menuRows(const std::vector<Row>& rows) { return filled(rows); }

    // The parts of rows(), for the hosts that show them on their own.
    static std::optional<Row> openWithRows(const Context& context, const std::function<void(const ShortcutChange&)>& change,
                                           const std::function<void()>& open);
    static Row browserRows(const Context& context, const std::function<void(const ShortcutChange&)>& change);
    static Row accountRows(const Context& context, const std::function<void(const ShortcutChange&)>& change);
    // The icon of the browser that would show the page; empty for none.
    static MenuImage browserIcon(const Context& context);
    // The file manager's icon; empty for none.
    static MenuImage finderIcon(const Context& context);
};

} // namespace vellquin
