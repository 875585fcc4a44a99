#pragma once
// The two menus that reach every bar and every shortcut without a tray item
// of their own, as rows (turn them into tray rows with ShortcutMenu::items):
// build() is the menu of the app's own icon (one row per bar, its shortcuts
// as a submenu, then Settings and Quit); buildActiveBar() the showing bar
// alone, for the active-bar hot key. Both are built afresh from the library
// store on every call. Choosing a shortcut opens it as a click on its tray
// item would, without an item to place a panel by.
//
// Rows hold the menu weakly: once it is gone they do nothing. Key
// equivalents ride on the rows but tray hosts do not show them, nor tool
// tips or Option-held context submenus, so the rows have neither. Main
// thread only.

#include "Features/MenuBar/GroupMenuBuilder.hpp"
#include "Features/MenuBar/ShortcutMenu.hpp"
#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Storage/LibraryStore.hpp"

#include <functional>
#include <memory>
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
    };

    // `icons` gives each shortcut's picture at 16 points (GroupMenuBuilder).
    static std::shared_ptr<AppMenu> make(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks);
    AppMenu(const AppMenu&) = delete;
    AppMenu& operator=(const AppMenu&) = delete;

    // The bars with their shortcuts, Settings and Quit.
    std::vector<ShortcutMenu::Row> build();
    // The showing bar's shortcuts and its edit row; nothing when no bar shows.
    std::vector<ShortcutMenu::Row> buildActiveBar();

    // The actions of "Settings…" and "Quit Vellquin".
    void settings();
    void quit();

    static constexpr std::size_t nameLimit = 44;

private:
    AppMenu(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks);

    std::vector<ShortcutMenu::Row> submenu(const Bar& bar);
    void addContents(const Bar& bar, std::vector<ShortcutMenu::Row>& menu);
    void addEditRow(const Bar& bar, std::vector<ShortcutMenu::Row>& menu);
    void open(const Shortcut& shortcut);

    LibraryStore& store_;
    GroupMenuBuilder::Picture icons_;
    Callbacks callbacks_;
};

} // namespace vellquin
