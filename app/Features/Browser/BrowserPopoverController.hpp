#pragma once
// The panel browser: one undecorated window that hangs under a tray icon and
// shows the page of one web shortcut at a time in its page view, and the
// cache of the pages of recently opened shortcuts (at most 8 that no window
// shows and that do not keep playing), which the browser windows borrow.
//
// Pages: the cache is the only place that makes or ends a shortcut's page. A
// page keeps the key (address, account, privacy) it was made under; when the
// key a shortcut's settings call for changes, the page is replaced. Pages a
// window shows (`pinned`) and pages whose shortcut keeps playing are
// protected from the limit, memory pressure and an account's removal.
//
// Showing and closing (BrowserPopoverShowing.cpp): each showing is a window
// never shown before, the content moved into it at the close before (GTK
// 4.8 tells a screen reader of a window shown again as a child of itself,
// and the reader loses it). The window is placed at
// the point of the click (X11Placement), again at each layout until it has
// the size it was shown at (the X window can still have its size from before
// the showing, or none), and closes when it has stopped being the
// active window for `deactivationGrace`, except during a hold (a page's
// system panel), while a popover of its own is open and before its first
// frame (it then takes the focus back). A second click on the same tray item within
// 0.3 s of a close does not open it again. On close, media is paused unless
// the shortcut keeps playing, the last web address becomes a pending visit
// (a private page is dropped instead) and the pending edits are written.
//
// Edits (BrowserPopoverEdits.cpp): `record` applies an edit to the live page
// at once and keeps it pending; account, open-with and menu-bar edits are
// written at once, the others when the panel is closed, all in one
// LibraryStore::mutate together with the pending sizes and visits. After
// every change of the library or of the browsing defaults the cached pages
// are walked with their current targets (pending edits applied).
//
// Main thread only; every callback handed out holds the controller through
// a alive token and does nothing once it is gone.

#include "Features/Browser/BrowserKeyCommands.hpp"
#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/PanelPageCache.hpp"
#include "Features/Browser/ResizeOverlayView.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/ShortcutChange.hpp"
#include "Library/URLTarget.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Platform/X11Placement.hpp"
#include "Support/Executor.hpp"
#include "UI/RenewedWindow.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

typedef struct _GMemoryMonitor GMemoryMonitor;

namespace vellquin {

class BrowserModule;
class LibraryStore;
class PlayingPages;
class WorkspaceOpening;

class BrowserPopoverController {
public:
    using PageRef = std::shared_ptr<BrowserPage>;
    // How long after a close a click on the same tray item does nothing.
    static constexpr double reopenGuard = 0.3;
    // How often the pages are asked whether they play sound.
    static constexpr double playbackInterval = 2;
    // How long the panel may be without the keyboard before that closes it:
    // a screen reader's own keys (Orca's reading keys) take the keyboard for
    // about 10 ms and give it back.
    static constexpr double deactivationGrace = 0.06;

    // The store and the module must outlive the controller.
    BrowserPopoverController(LibraryStore& store, BrowserModule& module, Executor& executor);
    ~BrowserPopoverController();
    BrowserPopoverController(const BrowserPopoverController&) = delete;
    BrowserPopoverController& operator=(const BrowserPopoverController&) = delete;

    // --- Ports, assigned by the owner; unset ones do nothing.
    // The app-wide browsing defaults, asked anew at each use.
    std::function<BrowsingDefaults()> defaults = [] { return BrowsingDefaults::standard(); };
    // The app's own look, which a page following the system takes.
    std::function<PlainAppearance()> appearance = [] { return PlainAppearance::light; };
    // Makes the window browser let go of a shortcut's page (its window closes).
    std::function<void(ID<Shortcut>)> releaseFromWindow;
    // Whether the window browser holds window sizes not yet written.
    std::function<bool()> otherPendingWrites = [] { return false; };
    // Makes the window browser write them; called before every write here.
    std::function<void()> flushOtherPendingWrites = [] {};
    // Opens the shortcut editor on a shortcut.
    std::function<void(ID<Shortcut>)> onEditShortcut;
    // Shows a web shortcut's page in a browser window at the panel's size.
    std::function<void(ID<Shortcut>)> onMoveToWindow;
    // Closes the browser window of a shortcut that can no longer be shown.
    std::function<void(ID<Shortcut>)> onShortcutGone;
    // Brings a shortcut's browser window up to date with its target and page
    // (a new page when its key changed).
    std::function<void(const Shortcut&, const URLTarget&, const PageRef&)> onWindowedPageChanged;
    // The installed apps the page menu names (none: no apps).
    std::function<std::shared_ptr<const ShortcutMenu::Apps>()> apps;
    // Where "Open in Your Browser" goes; the desktop's own when unset.
    std::shared_ptr<WorkspaceOpening> workspace;

    // Follows the library, the playback of the pages and memory pressure,
    // once.
    void start();

    // --- Showing and closing (BrowserPopoverShowing.cpp)
    // Shows the shortcut's page at the point; closes the panel when it shows
    // that shortcut already; nothing for an address that is not http(s). A
    // given size (the window's the page comes from) is the size it shows at
    // this time; it is not written: only the person's resize or a size chosen
    // in the page menu is.
    void show(const Shortcut& shortcut, X11Placement::Point at, std::optional<ContentSize> size = std::nullopt);
    bool isShown() const;
    bool isShowing(ID<Shortcut> id) const;
    const std::optional<ID<Shortcut>>& shownShortcutID() const { return shownShortcutID_; }
    // Closes the panel when it shows; the close handling has run on return.
    void close();
    // The panel size to carry over for a shortcut: its pending size, else
    // the open panel's when it shows it.
    std::optional<ContentSize> currentSize(ID<Shortcut> id) const;
    // Around a page's system panel: the panel stays open meanwhile.
    void beginHold();
    void endHold();
    // Carries out a key press in the panel; true when it was a command.
    bool handleKey(guint keyval, GdkModifierType state);

    // --- The cache (BrowserPopoverController.cpp)
    // The page a browser window (toWindow) or the panel is to show: a window
    // taking the shown page closes the panel first; the panel taking a page
    // back makes its window let go of it. The page stays cached.
    PageRef takePage(const Shortcut& shortcut, const URLTarget& target, bool toWindow);
    // The shortcuts whose page a browser window shows now.
    const std::unordered_set<ID<Shortcut>>& pinned() const { return pinned_; }
    void setPinned(std::unordered_set<ID<Shortcut>> ids);
    // Ends a shortcut's page even when it is protected (a private window
    // closed).
    void dropPage(ID<Shortcut> id);
    // Ends every unprotected page of the account (it is being removed).
    void dropPages(ID<Session> sessionID);
    // Loads every page of the account (none: the default account's and the
    // private ones) from its shortcut's own address (its data was cleared).
    void reloadPages(std::optional<ID<Session>> sessionID);
    // The app's look changed.
    void systemAppearanceChanged();
    // Ends every page but the shown and protected ones, and logs how many
    // are kept; the memory monitor's warning calls it.
    void memoryPressure();
    // The cached page of a shortcut, or null.
    PageRef cachedPage(ID<Shortcut> id) const;
    std::size_t cachedCount() const { return cache_.size(); }

    // --- Edits and the library (BrowserPopoverEdits.cpp)
    // Applies an edit to the live page at once and writes it as its kind
    // says.
    void record(const ShortcutChange& change, ID<Shortcut> id);
    // Writes the pending sizes, visits and edits in one library edit; while
    // the panel shows, only when forced (then the shown page's visit too).
    void persistPending(bool force);
    // The showing bar's web target of the shortcut with the pending edits
    // applied; none when it is not a web shortcut there.
    std::optional<URLTarget> currentTarget(ID<Shortcut> id) const;
    // The app-wide browsing defaults changed: the pages follow.
    void browsingDefaultsChanged() { scheduleWalk(); }
    // Asks every page whether it plays sound and publishes the set.
    void refreshPlayback();
    // The page menu's rows for a shortcut (BrowserPopoverMenu.cpp).
    std::vector<ShortcutMenu::Row> menuRows(ID<Shortcut> id);

    // The panel's window now: a new one after each close.
    Gtk::Window& window() { return *window_; }
    BrowserPageViewController& content() { return content_; }
    ResizeOverlayView& overlay() { return overlay_; }

private:
    // Cache
    PageRef page(const Shortcut& shortcut, const URLTarget& target);
    void drop(ID<Shortcut> id, bool evenIfPinned);
    std::unordered_set<ID<Shortcut>> protectedPages() const;
    void evictOverflow();
    // Showing
    std::unique_ptr<Gtk::Window> makeWindow();
    void closed();
    void deactivated();
    bool hasOpenPopover() const;
    void place(X11Placement::Point at);
    // Notes the first frame the window draws after a show.
    void watchFirstFrame();
    void firstFrameDrawn();
    void stopWatchingFrames();
    // The tray item a click on the shortcut comes from: its own, or its
    // top-level group's.
    ID<Shortcut> trayItem(ID<Shortcut> id) const;
    void noteShownVisit();
    // The shown panel's size as it is now becomes its pending size when the
    // person has dragged it to another since the app last gave it one.
    void noteShownSize();
    // Edits
    void zoom(BrowserKeyCommands::Command command, BrowserPage& page);
    void scheduleWalk();
    void walk();
    void schedulePlayback();
    void openInBrowser(ID<Shortcut> id, const URLTarget& target);

    LibraryStore& store_;
    BrowserModule& module_;
    Executor& executor_;
    Lifetime life_;

    BrowserPageViewController content_;
    ResizeOverlayView overlay_;
    // A new window after each close, holding the content.
    RenewedWindow window_;

    PanelPageCache<PageRef> cache_;
    std::unordered_set<ID<Shortcut>> pinned_;
    std::optional<ID<Shortcut>> shownShortcutID_;
    std::unordered_map<ID<Shortcut>, ContentSize> pendingSizes_;
    std::unordered_map<ID<Shortcut>, std::optional<URL>> pendingVisits_;
    std::unordered_map<ID<Shortcut>, std::vector<ShortcutChange>> pendingChanges_;

    // The last close, for the reopen guard.
    std::optional<Clock::time_point> closedAt_;
    std::optional<ID<Shortcut>> closedShortcutID_;
    std::optional<ID<Shortcut>> closedTrayItem_;
    std::optional<ID<Shortcut>> shownTrayItem_;
    int holds_ = 0;
    // The window has been active since it was last shown.
    bool wasActive_ = false;
    // The window has drawn a frame since it was last shown: until then a
    // click on its item again never closes it (the person saw nothing yet).
    bool drawnSinceShown_ = false;
    // The window lost the focus before that first frame.
    bool focusLostUnseen_ = false;
    // The frame clock watched for that first frame, and its handler.
    GObjectPtr<GdkFrameClock> drawingClock_;
    gulong drawing_ = 0;
    // A menu of the panel was open when its focus last changed.
    bool menuWasOpen_ = false;
    // The close due once the keyboard has been away for the grace.
    Scheduled closeWhileAway_;
    bool closing_ = false;
    // The shown panel's size when the person first took its edge since the
    // app last gave it a size. The end of a drag is told while the window
    // may still be changing (or not at all, when the window manager had the
    // drag over before the press reached the panel), so its size is read
    // again when it is written.
    std::optional<ContentSize> sizeBeforeDrag_;
    sigc::connection placing_;

    bool started_ = false;
    bool walkPending_ = false;
    std::vector<sigc::connection> libraryConnections_;
    Scheduled playbackTick_;
    GObjectPtr<GMemoryMonitor> memoryMonitor_;
    gulong memoryHandler_ = 0;
};

} // namespace vellquin
