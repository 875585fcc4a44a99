#pragma once
// What the rest of the app asks of the browser. The browser, with WebKit
// under it, is a module of its own (vellquin-browser.so) that the app loads
// on the first page it needs: a tray app lives all day, and most of the day
// no page is open. The module's one entry point, browserPortEntry, makes
// the browser behind this port; this header pulls in nothing of WebKit.
// Main thread only.

#include "Core/ShortcutMenu.hpp"
#include "Features/Browser/PlainAppearance.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Library/ShortcutChange.hpp"
#include "Library/URLTarget.hpp"
#include "Platform/X11Placement.hpp"
#include "Support/Executor.hpp"
#include "Support/Observable.hpp"

#include <sigc++/signal.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace vellquin {

class AppSettings;
class LibraryStore;
class SupportDirectory;
class WorkspaceOpening;

class BrowserPort {
public:
    virtual ~BrowserPort() = default;

    // Where the shortcut's panel hangs: its tray item's point (root-given).
    std::function<std::optional<X11Placement::Point>(ID<Shortcut>)> panelAnchor;
    // The set of shortcuts with a window changed (the tray menus' rows
    // depend on it).
    std::function<void()> onWindowsChanged;

    // What the panel asks of the app: the browsing defaults, the app's
    // look, the editor, the apps its menu offers.
    struct PanelHooks {
        std::function<BrowsingDefaults()> defaults;
        std::function<PlainAppearance()> appearance;
        std::function<void(ID<Shortcut>)> onEditShortcut;
        std::function<std::shared_ptr<const ShortcutMenu::Apps>()> apps;
    };

    // Made once, in this order, before anything is shown: where pages hand
    // addresses to other apps, the panel and the windows over the library
    // store (which must outlive the browser), the panel's hooks, the
    // account operations.
    virtual void useWorkspace(std::shared_ptr<WorkspaceOpening> workspace) = 0;
    virtual void makePanelAndWindows(LibraryStore& store) = 0;
    virtual void connectPanel(PanelHooks hooks) = 0;
    virtual void manageAccounts(LibraryStore& store) = 0;
    // Started: the blocker's rules loaded or compiled (returns at once), the
    // panel, the blocker's default following the settings, and, a little
    // later, the stores no account uses removed.
    virtual void prepareBlocker() = 0;
    virtual void startPanel() = 0;
    virtual void followBrowsingDefaults(AppSettings& settings) = 0;
    virtual void removeOrphanSessionData(LibraryStore& store) = 0;

    // The sentence of the blocker's last failure, for Settings.
    virtual Observable<std::optional<std::string>>& blockerError() = 0;
    virtual const std::unordered_set<ID<Shortcut>>& playingIDs() const = 0;
    virtual sigc::signal<void()>& playingChanged() = 0;

    virtual void showInPanel(const Shortcut& shortcut, X11Placement::Point at) = 0;
    virtual void recordInPanel(const ShortcutChange& change, ID<Shortcut> id) = 0;
    virtual void systemAppearanceChanged() = 0;
    // Writes the windows' sizes, then the panel's pending edits.
    virtual void persistPending() = 0;
    virtual void persistPanelEdits() = 0;
    virtual bool isInWindow(ID<Shortcut> id) const = 0;
    virtual void frontWindow(ID<Shortcut> id) = 0;
    virtual void showInWindow(const Shortcut& shortcut, const URLTarget& target) = 0;
    virtual void moveToWindow(ID<Shortcut> id) = 0;
    virtual void moveToPanel(ID<Shortcut> id) = 0;

    virtual void deleteSession(ID<Session> id) = 0;
    virtual void siteCount(ID<Session> id, std::function<void(std::optional<std::size_t>)> done) = 0;
    virtual void clearSessionData(ID<Session> id, std::function<void()> done) = 0;
};

// The module's entry point, looked up by this name: the browser, its
// stores in the support folder.
using BrowserPortEntry = void (*)(Executor& executor, const SupportDirectory& supportDirectory,
                                  std::shared_ptr<BrowserPort>& made);
inline constexpr const char* browserPortEntryName = "vellquin_browser_port";

// The module's second entry, which the program runs as a child of its own
// (`vellquin --compile-blocking-rules <store folder> <identifier>`, the rules
// on standard input): the engine parses a whole rule list on the thread that
// asks it to compile, which held the app's main loop for a second and more.
// Answers 0 once the list is in the store, 1 when the engine refused the
// rules (its message the last line on standard error), 2 when it could not
// run at all.
using BlockingRulesCompilerEntry = int (*)(const char* storeFolder, const char* identifier);
inline constexpr const char* blockingRulesCompilerEntryName = "vellquin_compile_blocking_rules";
inline constexpr const char* blockingRulesCompilerArgument = "--compile-blocking-rules";

} // namespace vellquin
