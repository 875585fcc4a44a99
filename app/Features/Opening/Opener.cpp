/*
 * Opens a shortcut according to its target: apps and files are started through the workspace,
 * while an address goes to a panel, a window, the Apple Shortcuts runner or a browser. open picks
 * the path, the helpers hand back an Outcome, and open reports a failure in one place. Bookmarks
 * found stale or unverifiable on the way may be replaced in the store. An Apple Shortcut may
 * answer after open has returned; that answer reports its own failure, provided the Opener still
 * exists.
 */
#include "Features/Opening/Opener.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Links/AppleShortcutLink.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

namespace {

std::string nothingCanOpen(const URL& address) { return "Nothing on this computer can open " + address.text() + "."; }

// Script and inline addresses run or show what they carry in whatever
// takes them: never handed on.
std::optional<std::string> neverHandedOn(const URL& address) {
    const std::optional<std::string> scheme = address.schemeLowercased();
    // An address without a scheme equals none of these and passes; refusal tests for that itself.
    // In the about family the text must be exactly about:blank, so about:config is refused.
    if (scheme == "javascript" || scheme == "data" || scheme == "blob" || (scheme == "about" && address.text() != "about:blank"))
        return "Vellquin does not hand " + address.text() + " to another app.";
    return std::nullopt;
}

// The browser is a module loaded on the first page; one that cannot be
// loaded (a broken install) is said, not taken for an opened page.
Opener::Outcome browserMissing(const Shortcut& shortcut) {
    return Opener::Outcome::failed(shortcut.name + " did not open: Vellquin's browser could not be loaded.");
}

} // namespace

Opener::Opener(LibraryStore& store, std::optional<PanelBrowser> browser, std::shared_ptr<WorkspaceOpening> workspace,
               std::shared_ptr<AppleShortcutRunning> appleShortcuts, BookmarkAccess bookmarks)
    : defaults([] { return BrowsingDefaults::standard(); }),
      store_(store),
      browser_(std::move(browser)),
      workspace_(std::move(workspace)),
      appleShortcuts_(std::move(appleShortcuts)),
      bookmarks_(std::move(bookmarks)) {}

// A late Apple Shortcut answer holds a token of alive_ and gives up once it has ended, before it
// touches any member.
Opener::~Opener() { alive_.end(); }

Opener::Outcome Opener::open(const Shortcut& shortcut, Anchor from) {
    const Target& target = shortcut.target;
    Outcome outcome = Outcome::nothing();
    switch (target.kind()) {
    case Target::Kind::app:
        // The accessors are dereferenced without a test: the kind matched by the case is what
        // promises that the value is there.
        outcome = openApp(*target.appTarget(), shortcut);
        break;
    case Target::Kind::file:
    case Target::Kind::folder:
        outcome = openFile(*target.fileTarget(), shortcut);
        break;
    case Target::Kind::group:
    case Target::Kind::divider:
        return Outcome::nothing();
    case Target::Kind::url:
        outcome = openAddress(*target.urlTarget(), shortcut, from);
        break;
    }
    // The helpers below do not report what they return, so a failure is logged and shown once.
    if (outcome.kind() == Outcome::Kind::failed) report(outcome.sentence(), shortcut);
    return outcome;
}

// The order matters. Web addresses and Apple Shortcut links pass without asking the desktop, and
// the schemes that are never handed on are refused before canOpen, so an installed app claiming
// one of them changes nothing. What remains, such as mailto:, depends on the desktop; without a
// workspace it is refused.
std::optional<std::string> Opener::refusal(const URL& address) const {
    const std::optional<std::string> scheme = address.schemeLowercased();
    if (scheme == "http" || scheme == "https") return std::nullopt;
    if (AppleShortcutLink::name(address)) return std::nullopt;
    if (std::optional<std::string> refused = neverHandedOn(address)) return refused;
    if (!scheme || !workspace_ || !workspace_->canOpen(address)) return nothingCanOpen(address);
    return std::nullopt;
}

// The target's own choices are first resolved against the current defaults. A popover that cannot
// be placed falls through to a window, and where no window can be shown the address goes to the
// browser.
Opener::Outcome Opener::openAddress(const URLTarget& target, const Shortcut& shortcut, Anchor from) {
    const BrowsingDefaults current = defaults ? defaults() : BrowsingDefaults::standard();
    const ResolvedBrowsing resolved = target.resolved(current);
    switch (resolved.openMode) {
    case OpenMode::system:
        if (std::optional<std::string> refused = neverHandedOn(target.url)) return Outcome::failed(*refused);
        if (auto name = AppleShortcutLink::name(target.url)) return runAppleShortcut(*name, target.url, shortcut);
        return openInBrowser(target.url, resolved.browserBundleID, shortcut);
    case OpenMode::popover:
        // A shortcut whose window is already open is brought to the front instead of being shown a
        // second time in the panel. It counts as opened even when no front callback is set.
        if (windows && windows->isOpen && windows->isOpen(shortcut.id)) {
            if (windows->front) windows->front(shortcut.id);
            return Outcome::opened();
        }
        if (browser_ && browser_->show) {
            Anchor anchor = from;
            // The place the click came from wins; the fallback is asked only without one. If
            // neither gives an anchor, the window below is used.
            if (!anchor && browser_->anchorFallback) anchor = browser_->anchorFallback(shortcut);
            // A false from show ends the attempt with the missing-browser sentence; no window is
            // tried after it.
            if (anchor) return browser_->show(shortcut, *anchor) ? Outcome::opened() : browserMissing(shortcut);
        }
        break;
    case OpenMode::window:
        break;
    }
    if (windows && windows->show) return windows->show(shortcut, target) ? Outcome::opened() : browserMissing(shortcut);
    return openInBrowser(target.url, resolved.browserBundleID, shortcut);
}

namespace {

// An app chosen for a shortcut that did not start, and why.
std::string chosenAppFailed(const Shortcut& shortcut, const std::string& error) {
    return shortcut.name + " couldn\u2019t be opened: the app chosen for it did not start. " + error;
}

// A bookmark signed with a key that was damaged and replaced can never
// verify again: the item has to be chosen again.
std::string keyReplacedSentence(const Shortcut& shortcut, const char* kind) {
    return shortcut.name + " can\u2019t be opened because Vellquin\u2019s key for files and folders was damaged and "
                           "has been replaced. Choose the " + kind + " again.";
}

} // namespace

Opener::Outcome Opener::openApp(const AppTarget& app, const Shortcut& shortcut) {
    const std::string notStarted = shortcut.name + " couldn\u2019t be started. ";
    // The app is looked up by its identifier first. The bookmark matters only when that finds
    // nothing, so an app that is found but fails to start is not tried again through its bookmark.
    if (auto location = workspace_->urlForApplication(app.bundleID)) {
        if (auto error = start(*location, {}, nullptr, true)) return Outcome::failed(notStarted + *error);
        return Outcome::opened();
    }
    const std::string gone = shortcut.name + " is not installed any more.";
    if (!app.bookmark) return Outcome::failed(gone);
    bool unverified = false;
    auto path = locate(*app.bookmark, shortcut, &unverified);
    // Both conditions are needed: a bookmark can fail to verify while the key is unchanged, and
    // then the app is simply reported as gone.
    if (!path && unverified && bookmarks_.keyReplaced()) return Outcome::failed(keyReplacedSentence(shortcut, "app"));
    if (!path) return Outcome::failed(gone);
    if (auto error = start(*path, {}, std::make_shared<BookmarkAccess::Hold>(*path), true)) {
        return Outcome::failed(notStarted + *error);
    }
    return Outcome::opened();
}

// Returns the error when the start failed at once, and nothing when it succeeded or has not been
// answered yet. Callers therefore take a pending answer as a start.
std::optional<std::string> Opener::start(const std::string& appPath, const std::vector<URL>& items,
                                         std::shared_ptr<BookmarkAccess::Hold> hold, bool front) {
    // GIO says at once whether the app started (its program run or not);
    // an answer that comes later is only logged.
    auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
    // The completion owns a share of hold, so access to the item lasts at least as long as the
    // completion is kept, even after start has returned.
    WorkspaceCompletion done = [answer, hold, appPath](const std::optional<std::string>& error) {
        if (!answer->has_value()) {
            *answer = error;
        } else if (error) {
            Log::app().error("not started: " + appPath + ": " + *error);
        }
    };
    if (items.empty()) {
        workspace_->openApplication(appPath, {.activates = front}, done);
    } else {
        workspace_->open(items, appPath, {.activates = front}, done);
    }
    std::optional<std::string> error = answer->value_or(std::nullopt);
    // Marks the answer as settled even if none came, so a completion that runs from now on takes
    // the logging branch instead of storing an error nobody reads.
    answer->emplace(std::nullopt);
    return error;
}

Opener::Outcome Opener::openFile(const FileTarget& file, const Shortcut& shortcut) {
    bool unverified = false;
    auto path = locate(file.bookmark, shortcut, &unverified);
    // A path that makes no file URL is treated like one that was not found.
    std::optional<URL> item = path ? Workspace::fileURL(*path) : std::nullopt;
    if (!item) {
        if (unverified && bookmarks_.keyReplaced()) {
            const bool folder = shortcut.target.kind() == Target::Kind::folder;
            return Outcome::failed(keyReplacedSentence(shortcut, folder ? "folder" : "file"));
        }
        return Outcome::failed(shortcut.name +
                               " cannot be found. It may have been deleted, or be on a disk that is not connected.");
    }
    if (file.openWith) {
        if (auto app = workspace_->urlForApplication(*file.openWith)) {
            // The hold travels with the launch because the chosen app may still be starting when
            // this method returns.
            if (auto error = start(*app, {*item}, std::make_shared<BookmarkAccess::Hold>(*path), false)) {
                return Outcome::failed(chosenAppFailed(shortcut, *error));
            }
            return Outcome::opened();
        }
        // The missing app is only noted, and control goes on to the default app, so the outcome
        // can still be opened.
        note("The app chosen for " + shortcut.name + " is not installed any more; opened with the default instead.");
    }
    // The default app is the desktop's to say.
    if (std::optional<std::string> refused = workspace_->launchRefusal()) return Outcome::failed(*refused);
    const bool opened = BookmarkAccess::withAccess(*path, [&](const std::string&) { return workspace_->open(*item); });
    if (!opened) return Outcome::failed(shortcut.name + " could not be opened.");
    return Outcome::opened();
}

Opener::Outcome Opener::openInBrowser(const URL& address, const std::optional<std::string>& browserID,
                                      const Shortcut& shortcut) {
    // A chosen browser is for web pages: a mail address or a link into an app
    // goes where the desktop sends its scheme.
    const std::optional<std::string> scheme = address.schemeLowercased();
    if (browserID && (scheme == "http" || scheme == "https")) {
        if (auto browser = workspace_->urlForApplication(*browserID)) {
            if (auto error = start(*browser, {address}, nullptr, true)) return Outcome::failed(chosenAppFailed(shortcut, *error));
            return Outcome::opened();
        }
        note("The browser chosen for " + shortcut.name + " is not installed any more; opened with your default instead.");
    }
    // Asked only once no chosen browser has taken the address, since from here the desktop picks
    // the app.
    if (std::optional<std::string> refused = workspace_->launchRefusal()) return Outcome::failed(*refused);
    if (!workspace_->open(address)) return Outcome::failed(nothingCanOpen(address));
    return Outcome::opened();
}

// Settles a run in one of two ways, told apart by a flag shared with the callback: an answer
// during run() becomes this method's outcome, a later one is reported from the callback.
Opener::Outcome Opener::runAppleShortcut(const std::string& name, const URL& address, const Shortcut& shortcut) {
    // The runner may answer before run() returns (always, on Linux): then the
    // outcome is known here and a failure is this open's. A later answer is
    // reported on its own.
    struct Run {
        bool returned = false;
        std::optional<Outcome> early;
    };
    auto run = std::make_shared<Run>();
    // Uses this when it falls back to the workspace, so a late caller must check the alive token
    // before calling it.
    auto settle = [this, name, address](const AppleShortcutRun& result) -> Outcome {
        switch (result.kind()) {
        case AppleShortcutRun::Kind::ran:
        case AppleShortcutRun::Kind::cancelled:
            // A run the person cancelled is no failure, so no alert follows.
            return Outcome::opened();
        case AppleShortcutRun::Kind::unavailable:
            // Without a runner the link itself is handed to the desktop, which may have an app for
            // it.
            if (workspace_->open(address)) return Outcome::opened();
            return Outcome::failed(nothingCanOpen(address));
        case AppleShortcutRun::Kind::notFound:
            return Outcome::failed("There is no Shortcut called " + name + " on this computer.");
        case AppleShortcutRun::Kind::failed:
            break;
        }
        return Outcome::failed(result.sentence());
    };
    // The shortcut is captured by value, as the caller's reference may be gone when a late answer
    // arrives.
    appleShortcuts_->run(name, [run, settle, alive = alive_.token(), this, shortcut](AppleShortcutRun result) {
        if (!run->returned) {
            run->early = settle(result);
            return;
        }
        if (!alive) return;
        Outcome outcome = settle(result);
        if (outcome.kind() == Outcome::Kind::failed) report(outcome.sentence(), shortcut);
    });
    run->returned = true;
    // No answer yet counts as opened; should the run fail later, the callback reports it.
    return run->early.value_or(Outcome::opened());
}

// Finds where a bookmark's item is now, renewing the stored bookmark where it can. unverified is
// set only when the bookmark is invalid, and it stays set even if reach then finds the item, so
// callers test the path first.
std::optional<std::string> Opener::locate(const Bookmark& bookmark, const Shortcut& shortcut, bool* unverified) {
    try {
        auto resolved = bookmarks_.resolve(bookmark);
        // The path is good even when stale, so it is returned whether or not the refresh succeeds.
        if (resolved.isStale) refresh(shortcut, resolved.path);
        return resolved.path;
    } catch (const BookmarkAccess::Failure& failure) {
        // Other failures end here: reach is meant for bookmarks that do not verify, not for items
        // that cannot be found.
        if (failure.kind() != BookmarkAccess::Failure::Kind::invalid) return std::nullopt;
        if (unverified) *unverified = true;
        if (!reach) return std::nullopt;
    }
    // Not one of ours: the path the person sees counts only inside a
    // granted folder, and the bookmark made there takes this one's place.
    auto fresh = reach(bookmark.displayPath);
    if (!fresh) return std::nullopt;
    // Copied out first, because the next line moves the bookmark that holds it.
    std::string path = fresh->displayPath;
    writeBack(shortcut, std::move(*fresh));
    return path;
}

// Mints a new bookmark while access to the item is held. If that fails the stale one stays in the
// library, and opening goes on undisturbed.
void Opener::refresh(const Shortcut& shortcut, const std::string& path) {
    std::optional<Bookmark> fresh;
    try {
        fresh = BookmarkAccess::withAccess(path, [&](const std::string& location) { return bookmarks_.mint(location); });
    } catch (const BookmarkAccess::Failure&) {
        return;
    }
    writeBack(shortcut, std::move(*fresh));
}

void Opener::writeBack(const Shortcut& shortcut, Bookmark bookmark) {
    // The shortcut is found in the library by its id, and the change goes through the store's
    // mutate.
    store_.mutate([&](Library& library) { library.refreshBookmark(shortcut.id, bookmark); });
}

void Opener::report(const std::string& sentence, const Shortcut& shortcut) {
    // Set before the alert, so whatever showAlert runs already finds the new sentence.
    lastFailure_.set(sentence);
    Log::app().error("open " + shortcut.name + ": " + sentence);
    if (showAlert) showAlert(shortcut.name, sentence);
}

// Leaves a remark where failures are kept, without a log line or an alert, because the item may
// still open.
void Opener::note(const std::string& sentence) { lastFailure_.set(sentence); }

} // namespace vellquin
