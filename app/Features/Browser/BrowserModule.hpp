#pragma once
// The browser feature: it makes and owns the accounts' data stores
// (SessionStores), the content blocker and the set of shortcuts whose pages
// play (PlayingPages), and makes pages for the hosts that show them, in the
// account's store, with the blocker and the shortcut's resolved options.
//
// Out: sessions(), playingPages(), makePage(), prepareBlocker(),
// followBrowsingDefaults(), blocksAdsByDefault(), blockerError(),
// removeOrphanSessionData(), the panel browser (makePanel(), panel(),
// dropPages(), reloadPages()), the window browser (makeWindows(),
// windows(), moveToWindow(), moveToPanel()), which the module connects to
// the panel, and, once manageAccounts() has the store, the account
// operations (accounts()). Pages keep a plain pointer to the blocker, so
// the module outlives the pages it made. It is the browser behind
// BrowserPort, which the program reaches through the browser module's entry
// (BrowserPortEntry.cpp). Main thread only.

#include "Blocking/ContentBlockerRules.hpp"
#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/BrowserPopoverController.hpp"
#include "Features/Browser/BrowserPort.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Features/Browser/ContentBlocker.hpp"
#include "Features/Browser/PlayingPages.hpp"
#include "Features/Browser/SessionOperations.hpp"
#include "Features/Browser/SessionStores.hpp"
#include "Features/Browser/SiteTrust.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/URLTarget.hpp"
#include "Storage/SupportDirectory.hpp"
#include "Support/Executor.hpp"

#include <memory>
#include <string>

namespace vellquin {

class AppSettings;
class LibraryStore;

class BrowserModule : public BrowserPort, public std::enable_shared_from_this<BrowserModule> {
public:
    // The application id, which names the blocker's compiled filters.
    static constexpr const char* blockerBundleID = ContentBlockerRules::bundleID;

    // Where the blocker keeps its compiled filters and finds its rule file.
    struct BlockerFolders {
        std::filesystem::path store;
        std::filesystem::path data;
        // ContentBlockerRules::storeFolder(), ContentBlockerRules::dataFolder().
        static BlockerFolders standard();
    };

    // The stores live in "WebsiteData" in the support folder and in
    // cacheRoot (the user's cache folder's, when none is given).
    static std::shared_ptr<BrowserModule> make(Executor& executor, const SupportDirectory& supportDirectory,
                                               std::filesystem::path cacheRoot = SessionStores::standardCacheRoot(),
                                               BlockerFolders blockerFolders = BlockerFolders::standard());
    ~BrowserModule();
    BrowserModule(const BrowserModule&) = delete;
    BrowserModule& operator=(const BrowserModule&) = delete;

    // Loads or compiles the blocking rules, once; returns at once.
    void prepareBlocker() override { blocker_->prepare(); }
    // Has the blocker compile in a child, `program` (ContentBlocker::compileApart).
    void compileRulesApart(std::filesystem::path program) { blocker_->compileApart(std::move(program)); }
    // Keeps the blocker's ad-blocking default equal to the settings'
    // browsing().blocksAds: now and after every change of a preference that
    // feeds it.
    void followBrowsingDefaults(AppSettings& settings) override;
    // The blocker's app-wide ad-blocking default.
    Observable<bool>& blocksAdsByDefault() { return blocker_->blocksAdsByDefault(); }
    // The sentence of the blocker's last failure, for Settings.
    Observable<std::optional<std::string>>& blockerError() override { return blocker_->lastError(); }

    SessionStores& sessions() { return sessions_; }
    PlayingPages& playingPages() { return playingPages_; }
    // The memory of what the person told pages, shared by every page made
    // here until quit.
    const std::shared_ptr<SiteTrust>& siteTrust() const { return siteTrust_; }
    // Where pages hand addresses to other apps (the opening module's
    // workspace): given to the panel and every page made afterwards. Without
    // one, nothing is handed on.
    void useWorkspace(std::shared_ptr<WorkspaceOpening> workspace) override { workspace_ = std::move(workspace); }
    // The application name at the end of every page's agent text.
    const std::string& applicationName() const { return applicationName_; }
    // The browser version the agent templates carry.
    const std::string& safariVersion() const { return safariVersion_; }

    // A page for a shortcut's web target, in its account's store (a new
    // ephemeral one when private), with the options applied; nothing loads.
    std::shared_ptr<BrowserPage> makePage(ID<Shortcut> shortcutID, const URLTarget& target,
                                          const BrowsingDefaults& defaults, PlainAppearance systemAppearance);
    // The blocker every page gets.
    ContentBlocking* blocker();

    // Makes the panel browser over the library store, once (GTK must be
    // running); it lives as long as the module. The store must outlive it.
    BrowserPopoverController& makePanel(LibraryStore& store);
    // Null before makePanel().
    BrowserPopoverController* panel() { return panel_.get(); }
    // Makes the window browser, once, after the panel (made here when it
    // is not yet), and connects the two: page hand-over, the pinned pages,
    // edits, moves, refreshes after library changes and pending writes.
    BrowserWindowController& makeWindows(LibraryStore& store);
    // Null before makeWindows().
    BrowserWindowController* windows() { return windows_.get(); }
    void makePanelAndWindows(LibraryStore& store) override { makeWindows(store); }
    // Shows a web shortcut's page in a window at the panel's size.
    void moveToWindow(ID<Shortcut> id) override;
    // Shows a window's page in the panel under the shortcut's tray item at
    // the window's size; without a tray item the window just closes.
    void moveToPanel(ID<Shortcut> id) override;

    // An account is being removed: the windows browsing in it close, then
    // its pages go, except those that keep playing.
    void dropPages(ID<Session> sessionID);
    // An account's data was cleared (none: the default account's): its
    // pages load their shortcut's own address again.
    void reloadPages(std::optional<ID<Session>> sessionID) {
        if (panel_) panel_->reloadPages(sessionID);
    }

    // A page made when there is no module to ask (the app is ending): in a
    // new ephemeral session, so nothing of it is kept, with no options.
    static std::shared_ptr<BrowserPage> makeStandalonePage(Executor& executor, ID<Shortcut> shortcutID,
                                                           const URLTarget& target);
    // The key a target's page has.
    static BrowserPage::Key key(const URLTarget& target);

    // 3 s from now, removes the stores on disk that no known account and
    // no shortcut of any bar uses, as the library is then. Nothing when the
    // showing bar is unreadable or another bar does not read. The store
    // must outlive the module.
    void removeOrphanSessionData(LibraryStore& store) override;
    // Makes the account operations over the store, once; the store must
    // outlive the module.
    void manageAccounts(LibraryStore& store) override;
    // Null before manageAccounts().
    SessionOperations* accounts() { return accounts_.get(); }

    // The ports the app's root uses, so it never reaches into the panel,
    // the windows or the account operations; each does nothing (or says
    // no) while its part is not made yet.
    void connectPanel(PanelHooks hooks) override;
    void startPanel() override {
        if (panel_) panel_->start();
    }
    void showInPanel(const Shortcut& shortcut, X11Placement::Point at) override {
        if (panel_) panel_->show(shortcut, at);
    }
    void recordInPanel(const ShortcutChange& change, ID<Shortcut> id) override {
        if (panel_) panel_->record(change, id);
    }
    void systemAppearanceChanged() override {
        if (panel_) panel_->systemAppearanceChanged();
    }
    // Writes the windows' sizes, then the panel's pending edits.
    void persistPending() override {
        if (windows_) windows_->persistPending();
        if (panel_) panel_->persistPending(true);
    }
    void persistPanelEdits() override {
        if (panel_) panel_->persistPending(true);
    }
    bool isInWindow(ID<Shortcut> id) const override { return windows_ && windows_->isOpen(id); }
    void frontWindow(ID<Shortcut> id) override {
        if (windows_) windows_->front(id);
    }
    void showInWindow(const Shortcut& shortcut, const URLTarget& target) override {
        if (windows_) windows_->show(shortcut, target);
    }
    void deleteSession(ID<Session> id) override {
        if (accounts_) accounts_->deleteSession(id);
    }
    void siteCount(ID<Session> id, std::function<void(std::optional<std::size_t>)> done) override {
        if (accounts_) accounts_->siteCount(id, std::move(done));
    }
    void clearSessionData(ID<Session> id, std::function<void()> done) override {
        if (accounts_) accounts_->clearSessionData(id, std::move(done));
    }
    const std::unordered_set<ID<Shortcut>>& playingIDs() const override { return playingPages_.ids(); }
    sigc::signal<void()>& playingChanged() override { return playingPages_.changed(); }

private:
    BrowserModule(Executor& executor, const SupportDirectory& supportDirectory, std::filesystem::path cacheRoot,
                  BlockerFolders blockerFolders);
    void takeBrowsingDefaults(const AppSettings& settings);

    Executor& executor_;
    SessionStores sessions_;
    std::unique_ptr<ContentBlocker> blocker_;
    PlayingPages playingPages_;
    std::unique_ptr<SessionOperations> accounts_;
    std::shared_ptr<SiteTrust> siteTrust_ = std::make_shared<SiteTrust>();
    // The names the pages' running downloads were given.
    std::shared_ptr<DownloadNames> downloadNames_ = std::make_shared<DownloadNames>();
    std::shared_ptr<WorkspaceOpening> workspace_;
    std::string applicationName_;
    std::string safariVersion_;
    // Last: its pages use the stores and the blocker above.
    std::unique_ptr<BrowserPopoverController> panel_;
    // After the panel, so it goes first: it borrows the panel's pages.
    std::unique_ptr<BrowserWindowController> windows_;
    LibraryStore* store_ = nullptr;
};

} // namespace vellquin
