#pragma once
// The one component that opens a shortcut, by its target kind:
//   app      started through GIO, found by its id (or through its bookmark);
//   file, folder
//            opened through its bookmark, with the chosen app or the default;
//   address  by its resolved open mode: the app's panel, a window, or the
//            system's browser (also every address that is not http(s));
//            an Apple Shortcut run link goes to the Shortcut runner;
//   group, divider
//            nothing.
// Opening never throws: a failure becomes one sentence, kept as
// lastFailure(), logged, and shown in an alert titled with the shortcut's
// name (showAlert, which the opening module assigns and tests record).
// Main thread only.
//
// Bookmarks: a stale one (its path names another file now) is made again
// and written back through the library store; one whose signature fails
// (a lost key, a bookmark from elsewhere) counts only through the granted
// folders (reach), like a bare path, and the bookmark reach makes is
// written back.

#include "Features/Opening/AppleShortcutRunning.hpp"
#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/WorkspaceOpening.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/X11Placement.hpp"
#include "Support/Observable.hpp"
#include "Support/Lifetime.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class LibraryStore;

class Opener {
public:
    using Anchor = std::optional<X11Placement::Point>;

    class Outcome {
    public:
        enum class Kind { opened, nothing, failed };

        static Outcome opened() { return {Kind::opened, {}}; }
        static Outcome nothing() { return {Kind::nothing, {}}; }
        static Outcome failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }

        Kind kind() const { return kind_; }
        bool isOpened() const { return kind_ == Kind::opened; }
        // The reported sentence; empty unless failed.
        const std::string& sentence() const { return sentence_; }

        friend bool operator==(const Outcome&, const Outcome&) = default;

    private:
        Outcome(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
        Kind kind_;
        std::string sentence_;
    };

    // Why an address would not open, in the sentence opening it reports;
    // none when it would. Web addresses open in Vellquin; script and inline
    // addresses (javascript:, data:, blob:, about: other than the blank page)
    // are never handed on; any other needs an app that takes its scheme.
    std::optional<std::string> refusal(const URL& address) const;

    // The panel under a tray icon; without one, pages open in the system's
    // browser.
    struct PanelBrowser {
        // Shows the shortcut's page in the panel at the point; false when
        // the browser cannot be had (its module did not load).
        std::function<bool(const Shortcut&, X11Placement::Point)> show;
        // Where to put the panel when the caller has no point.
        std::function<Anchor(const Shortcut&)> anchorFallback;
    };
    // The browser windows.
    struct WindowBrowser {
        std::function<bool(const ID<Shortcut>&)> isOpen;
        std::function<void(const ID<Shortcut>&)> front;
        // False when the browser cannot be had.
        std::function<bool(const Shortcut&, const URLTarget&)> show;
    };

    Opener(LibraryStore& store, std::optional<PanelBrowser> browser, std::shared_ptr<WorkspaceOpening> workspace,
           std::shared_ptr<AppleShortcutRunning> appleShortcuts, BookmarkAccess bookmarks);
    ~Opener();
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    Outcome open(const Shortcut& shortcut, Anchor from = std::nullopt);
    // The panel browser, given once the root has made it.
    void setPanelBrowser(PanelBrowser browser) { browser_ = std::move(browser); }

    // The last failure sentence or fallback note; never cleared.
    const std::optional<std::string>& lastFailure() const { return lastFailure_.value(); }
    sigc::signal<void()>& lastFailureChanged() { return lastFailure_.changed(); }

    // The window browser; none: pages open in the system's browser.
    std::optional<WindowBrowser> windows;
    // The app-wide browsing defaults; BrowsingDefaults::standard() until
    // the opening module replaces it.
    std::function<BrowsingDefaults()> defaults;
    // A bookmark through the granted folders for a path (RootAccess::reach);
    // absent: a bookmark that does not verify opens nothing.
    std::function<std::optional<Bookmark>(const std::string& path)> reach;
    // Shows a failure: the opening module makes it an alert titled with the
    // shortcut's name; tests record it. Absent, failures are only kept and logged.
    std::function<void(const std::string& title, const std::string& sentence)> showAlert;

private:
    Outcome openAddress(const URLTarget& target, const Shortcut& shortcut, Anchor from);
    Outcome openApp(const AppTarget& app, const Shortcut& shortcut);
    Outcome openFile(const FileTarget& file, const Shortcut& shortcut);
    Outcome openInBrowser(const URL& address, const std::optional<std::string>& browserID, const Shortcut& shortcut);
    Outcome runAppleShortcut(const std::string& name, const URL& address, const Shortcut& shortcut);
    // Starts the app at appPath with the items (to the front when `front`),
    // holding `hold` until it is tried; why it did not start, in a
    // sentence, or nothing.
    std::optional<std::string> start(const std::string& appPath, const std::vector<URL>& items,
                                     std::shared_ptr<BookmarkAccess::Hold> hold, bool front);
    // The bookmark's location: resolved, or reached through the granted
    // folders when its signature fails; a stale or reached bookmark is
    // written back. Nothing when it names nothing usable.
    // `unverified` is set when the bookmark is not one of this install's.
    std::optional<std::string> locate(const Bookmark& bookmark, const Shortcut& shortcut, bool* unverified = nullptr);
    void refresh(const Shortcut& shortcut, const std::string& path);
    void writeBack(const Shortcut& shortcut, Bookmark bookmark);
    void report(const std::string& sentence, const Shortcut& shortcut);
    void note(const std::string& sentence);

    LibraryStore& store_;
    std::optional<PanelBrowser> browser_;
    std::shared_ptr<WorkspaceOpening> workspace_;
    std::shared_ptr<AppleShortcutRunning> appleShortcuts_;
    BookmarkAccess bookmarks_;
    Observable<std::optional<std::string>> lastFailure_;
    // Runs of Apple Shortcuts that answer later check it before they report.
    Lifetime alive_;
};

} // namespace vellquin
