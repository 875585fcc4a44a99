#pragma once
// The two menus that reach every bar and every shortcut without a tray item
// of their own, as rows (for the tray and the popup menu alike):
// build() is the menu of the app's own icon (one row per bar, its shortcuts
// as a submenu, then Settings and Quit); buildActiveBar() the showing bar
// alone, for the active-bar hot key. Choosing a shortcut opens it as a click
// on its tray item would, without an item to place a panel by.
//
// build() reads only the bar index: a bar's submenu is made when it is
// about to open (Row::fill, keyed by the bar's id), from the library store
// of that moment. Its rows are kept and given again while the bar's
// library, name and showing state stay the same, so an unchanged bar is
// never built twice; picturesChanged() drops them.
//
// Rows hold the menu weakly: once it is gone they do nothing. Key
// equivalents, where each shortcut opens (a tool tip, made when the row
// is drawn) and each shortcut's context rows (held Alt) ride on the rows;
// only the app's own popup menu shows them, tray hosts none. Main thread only.

#include "Features/MenuBar/GroupMenuBuilder.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Storage/LibraryStore.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellquin {

class AppMenu : public std::enable_shared_from_this<AppMenu> {
public:
    struct Callbacks {
        // Opens a shortcut through the opener, with no place to anchor to.
        std::function<void(const Shortcut&)> open;
        // The Settings page of the Manager window.
        std::function<void()> onSettings;
        // Asks the application to quit.
        std::function<void()> onQuit;
        // The shortcut editor on that shortcut.
        std::function<void(ID<Shortcut>)> onEdit;
        // The Manager window on that bar.
        std::function<void(ID<Bar>)> onEditBar;
        // Where a shortcut opens, for its row's tool tip (OpensIn); asked
        // when the tool tip is made, so kept rows say what is true then.
        GroupMenuBuilder::Describe opensIn;
        // A shortcut's context rows in that bar, shown while Alt is held
        // over its row in the app's own popup menu; asked only then.
        std::function<std::vector<ShortcutMenu::Row>(ID<Bar>, ID<Shortcut>)> contextRows;
    };

    // `icons` gives each shortcut's picture at 16 points (GroupMenuBuilder).
    static std::shared_ptr<AppMenu> make(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks);
    AppMenu(const AppMenu&) = delete;
    AppMenu& operator=(const AppMenu&) = delete;

    // The bars with their shortcuts, Settings and Quit.
    std::vector<ShortcutMenu::Row> build();
    // The showing bar's shortcuts and its edit row; nothing when no bar shows.
    std::vector<ShortcutMenu::Row> buildActiveBar();
    // The rows of a bar's submenu; nothing for a bar that is not in the index.
    std::vector<ShortcutMenu::Row> barMenu(ID<Bar> bar);
    // The shortcuts' pictures may have changed (appearance, web-site icons).
    void picturesChanged();

    // The actions of "Settings…" and "Quit Vellquin".
    void settings();
    void quit();

    static constexpr std::size_t nameLimit = 44;

private:
    AppMenu(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks);

    struct Built {
        // Shared with the store; null when the bar did not read.
        std::shared_ptr<const Library> library;
        bool isActive = false;
        std::string name;
        std::vector<ShortcutMenu::Row> rows;
    };

    std::vector<ShortcutMenu::Row> submenu(const Bar& bar, const Library* library);
    void addContents(ID<Bar> bar, const Library* library, std::vector<ShortcutMenu::Row>& menu);
    void addEditRow(const Bar& bar, std::vector<ShortcutMenu::Row>& menu);
    void open(const Shortcut& shortcut);

    LibraryStore& store_;
    GroupMenuBuilder::Picture icons_;
    Callbacks callbacks_;
    std::unordered_map<ID<Bar>, Built> built_;
};

} // namespace vellquin
