#pragma once
// The browser's second surface beside the panel: one window per web
// shortcut that opens in a window, showing the same page object the panel
// keeps, and a popup window for a popup that page opens.
//
// A main window has a header bar whose title shows the shortcut's name
// over the page's title, and the page view (no resize handles, popups not
// in place). Its content is at least 380 x 300. The person's resizes are
// pending until the window closes, the panel writes its own edits, or the
// app quits; GTK tells no end of a live resize, so a size counts once it
// has settled (`resizeSettleDelay` without another change). Places:
// BrowserWindowPlacement, through the `Placement` port (X11; nothing on
// Wayland, where the compositor places windows).
//
// A popup window (the first popup of a window's page; later popups are its
// tabs) opens once the engine has its size, over the middle of its main
// window, kept above as that one is. It closes when the person closes it
// (its page ends), when the page's popup is another or none, and with its
// main window.
//
// Key commands come from a capture-phase key controller on every window:
// BrowserKeyCommands without Escape; Ctrl+T is taken and does nothing.
//
// Closing a main window runs on the next turn of the executor: the entry
// goes, the pinned set is told, a private page is reported and the pending
// sizes are written in one mutate. The controller never ends a main page:
// the panel owns them. Main thread only.

#include "Features/Browser/BrowserAccount.hpp"
#include "Features/Browser/BrowserKeyCommands.hpp"
#include "Features/Browser/BrowserWindowPlacement.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/ContentSize.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Library/ShortcutChange.hpp"
#include "Library/URLTarget.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellquin {

class BrowserPage;
class BrowserPageViewController;
class ContentBlocking;
class LibraryStore;
class WorkspaceOpening;
enum class PlainAppearance;

class BrowserWindowController {
public:
    // How windows are put on the screen; X11Placement in the app, a
    // recording stand-in in tests. An unset function does nothing.
    struct Placement {
        std::function<std::optional<X11Placement::Rect>()> workArea;
        std::function<bool(Gtk::Window&, X11Placement::Point)> moveTo;
        std::function<std::optional<X11Placement::Point>(Gtk::Window&)> topLeft;
        std::function<void(Gtk::Window&, bool)> setKeepAbove;
        static Placement x11();
    };

    // How long a window's size must stay put to count as the person's.
    static constexpr Duration resizeSettleDelay = std::chrono::milliseconds(400);

    // The store, blocker and executor must outlive the controller.
    BrowserWindowController(LibraryStore& store, ContentBlocking* blocker, std::string safariVersion,
                            Executor& executor, Placement placement = Placement::x11());
    ~BrowserWindowController();
    BrowserWindowController(const BrowserWindowController&) = delete;
    BrowserWindowController& operator=(const BrowserWindowController&) = delete;

    // Opens the shortcut's window, or fronts it (a size is then ignored).
    // Nothing for an address that is not http(s) or without a page provider.
    // A given size (the panel's the page comes from) is clamped and shown,
    // never written: only the person's resize or a size chosen in the page
    // menu is.
    void show(const Shortcut& shortcut, const URLTarget& target, std::optional<ContentSize> size = std::nullopt);
    bool isOpen(ID<Shortcut> id) const { return entries_.count(id) > 0; }
    void front(ID<Shortcut> id);
    // Brings an open window up to date after a library change; the page is
    // the one the panel holds for the shortcut now (a new one after a
    // change of account or privacy).
    void refresh(const Shortcut& shortcut, const URLTarget& target, std::shared_ptr<BrowserPage> page);
    // The window's content size as last given or settled.
    std::optional<ContentSize> currentSize(ID<Shortcut> id) const;
    // Closes the window as its close button does.
    void close(ID<Shortcut> id);
    // Takes the page out of the window, then closes it: a private page is
    // not reported, and its popups stay with it as tabs.
    void releasePage(ID<Shortcut> id);
    // Closes the windows whose page browses in the account (it is going),
    // their close steps done on return.
    void closeWindows(ID<Session> sessionID);
    // Writes the pending window sizes in one library change.
    void persistPending();
    bool hasPendingWrites() const { return !pending_.empty(); }
    // The ids that have a main window, open or closing.
    std::unordered_set<ID<Shortcut>> shortcutsWithWindows() const;

    // The window's page menu (a window's more menu asks for it).
    std::vector<ShortcutMenu::Row> menuRows(ID<Shortcut> id);

    // Assigned once by the owner; unset ones are skipped.
    // The page for a new window: the panel's, handed over.
    std::function<std::shared_ptr<BrowserPage>(const Shortcut&, const URLTarget&)> pageProvider;
    std::function<void(const std::unordered_set<ID<Shortcut>>&)> onPinnedChanged;
    std::function<void(ID<Shortcut>)> onEditShortcut;
    // Records an edit (the panel's record) and applies it to the page.
    std::function<void(ID<Shortcut>, const ShortcutChange&)> onShortcutChange;
    std::function<void(ID<Shortcut>)> onClosedPrivatePage;
    std::function<void(ID<Shortcut>)> onMoveToPanel;
    // The shortcut's web target with the panel's pending edits; unset or
    // absent: the library's.
    std::function<std::optional<URLTarget>(ID<Shortcut>)> currentTarget;
    // Not optional: the app-wide browsing defaults.
    std::function<BrowsingDefaults()> defaults = [] { return BrowsingDefaults::standard(); };
    // Not optional: the app's own look, for the pages.
    std::function<PlainAppearance()> systemAppearance;
    // Where "Open in Your Browser" goes; the desktop's own when unset.
    std::shared_ptr<WorkspaceOpening> workspace;
    // The installed apps the menu rows name (none: no apps).
    std::function<std::shared_ptr<const ShortcutMenu::Apps>()> apps;

    // For tests and the benchmark: the window of a shortcut, and the popup
    // windows in opening order.
    Gtk::Window* window(ID<Shortcut> id) const;
    BrowserPageViewController* content(ID<Shortcut> id) const;
    std::vector<Gtk::Window*> popupWindows() const;
    // A key press as a window's key controller gets it; true when taken.
    bool pressKey(Gtk::Window& window, guint keyval, GdkModifierType state);

private:
    struct Entry;
    struct PopupEntry;

    std::unique_ptr<BrowserPageViewController> makeView(bool popupsInPlace);
    void place(Entry& entry, ID<Shortcut> id);
    void applySettings(const URLTarget& target, BrowserPage& page);
    void followTitle(Entry& entry);
    void allocated(ID<Shortcut> id, ContentSize size);
    void settled(ID<Shortcut> id);
    bool closing(ID<Shortcut> id);
    void closed(ID<Shortcut> id);
    void setStaysOnTop(Entry& entry, bool on);

    // Popup windows (BrowserWindowPopups.cpp).
    void observePopup(ID<Shortcut> id);
    void watchPopup(Entry& entry, const std::shared_ptr<BrowserPage>& current);
    void watchReadiness(Entry& entry, const std::shared_ptr<BrowserPage>& popup);
    void openPopupWindow(const std::shared_ptr<BrowserPage>& popup, Entry& opener, ID<Shortcut> id);
    void closePopupWindows(ID<Shortcut> id, const std::shared_ptr<BrowserPage>& keep, bool endPages);
    bool popupClosing(PopupEntry* entry);

    // Key commands (BrowserWindowKeys.cpp).
    void addKeyController(Gtk::Window& window);
    BrowserPageViewController* contentOf(const Gtk::Window& window) const;
    void zoom(BrowserKeyCommands::Command command, BrowserPage& page);

    void openInBrowser(ID<Shortcut> id, const URLTarget& target);
    void later(std::function<void(BrowserWindowController&)> task);

    LibraryStore& store_;
    ContentBlocking* blocker_;
    std::string safariVersion_;
    Executor& executor_;
    Placement placement_;
    BrowserWindowPlacement places_;
    std::unordered_map<ID<Shortcut>, std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<PopupEntry>> popups_;
    std::unordered_map<ID<Shortcut>, ContentSize> pending_;
    // What main and popup windows add around their content, once seen.
    std::optional<BrowserWindowPlacement::Frame> mainOverhead_;
    std::optional<BrowserWindowPlacement::Frame> popupOverhead_;
    // Held weakly by everything the controller hands out.
    Lifetime life_;
};

} // namespace vellquin
