/*
 * Holds what the browser's pages share, namely the website data sessions, the content blocker and
 * the user agent texts, and builds pages and the panel from it. makePage() settles a target's
 * options against the defaults, picks the session, creates the web view and then equips the page,
 * while makeStandalonePage() uses none of the shared parts. Changed settings flow to the blocker
 * first and then to the panel. Callbacks that may run later hold the module weakly, so it has to
 * be owned by a shared_ptr, as make() arranges.
 */
#include "Features/Browser/BrowserModule.hpp"

#include "Blocking/ContentBlockerRules.hpp"
#include "Core/AppSettings.hpp"
#include "Features/Browser/WebViewFactory.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/SafariUserAgent.hpp"

namespace vellquin {

namespace {

// The orphans go a little after start, when the app has settled.
constexpr double orphanRemovalDelay = 3;

} // namespace

BrowserModule::BlockerFolders BrowserModule::BlockerFolders::standard() {
    return {ContentBlockerRules::storeFolder(), ContentBlockerRules::dataFolder()};
}

BrowserModule::BrowserModule(Executor& executor, const SupportDirectory& supportDirectory,
                             std::filesystem::path cacheRoot, BlockerFolders blockerFolders)
    : executor_(executor),
      sessions_(supportDirectory.file("WebsiteData"), std::move(cacheRoot)),
      applicationName_(SafariUserAgent::current()),
      safariVersion_(SafariUserAgent::installedOrFallbackVersion()) {
    GObjectPtr<WebKitUserContentFilterStore> store(webkit_user_content_filter_store_new(blockerFolders.store.c_str()));
    blocker_ = std::make_unique<ContentBlocker>(store.get(), std::move(blockerFolders.data), blockerBundleID, executor);
}

BrowserModule::~BrowserModule() = default;

ContentBlocking* BrowserModule::blocker() { return blocker_.get(); }

BrowserPopoverController& BrowserModule::makePanel(LibraryStore& store) {
    // The panel is built once; a later call returns the same one and ignores the store it is
    // given.
    if (!panel_) {
        panel_ = std::make_unique<BrowserPopoverController>(store, *this, executor_);
        panel_->workspace = workspace_;
    }
    return *panel_;
}

void BrowserModule::connectPanel(PanelHooks hooks) {
    // Has an effect only after makePanel(), as the hooks are not kept for a panel made later.
    if (!panel_) return;
    // Empty defaults and appearance hooks leave the panel's present ones in place, whereas the two
    // hooks below are replaced even by empty ones.
    if (hooks.defaults) panel_->defaults = std::move(hooks.defaults);
    if (hooks.appearance) panel_->appearance = std::move(hooks.appearance);
    panel_->onEditShortcut = std::move(hooks.onEditShortcut);
    panel_->apps = std::move(hooks.apps);
}

std::shared_ptr<BrowserModule> BrowserModule::make(Executor& executor, const SupportDirectory& supportDirectory,
                                                   std::filesystem::path cacheRoot, BlockerFolders blockerFolders) {
    // weak_from_this() works only for an object owned by a shared_ptr; otherwise the weak pointers
    // would be empty and the callbacks would do nothing.
    return std::shared_ptr<BrowserModule>(
        new BrowserModule(executor, supportDirectory, std::move(cacheRoot), std::move(blockerFolders)));
}

void BrowserModule::followBrowsingDefaults(AppSettings& settings) {
    std::weak_ptr<BrowserModule> weak = weak_from_this();
    // The settings may outlive the module, so the handler locks it on each change and does nothing
    // once it is gone. The reference to the settings is used only while they send their own
    // signal.
    settings.changed().connect([weak, &settings](AppSettings::Key key) {
        if (!AppSettings::feedsBrowsing(key)) return;
        if (auto module = weak.lock()) module->takeBrowsingDefaults(settings);
    });
    // The signal tells only of later changes, so the present values are taken once at the start.
    takeBrowsingDefaults(settings);
}

void BrowserModule::takeBrowsingDefaults(const AppSettings& settings) {
    // The observable tells its observers only when the value differs.
    blocker_->blocksAdsByDefault().set(settings.browsing().blocksAds);
    // Told on each call, even when the blocker's value stayed the same, since another browsing
    // default may have changed. The blocker already has its new value by then.
    if (panel_) panel_->browsingDefaultsChanged();
}

BrowserPage::Key BrowserModule::key(const URLTarget& target) {
    // A private target's session is left out, so two private targets with one address but
    // different sessions get the same key values.
    return BrowserPage::Key{target.url, target.isPrivate ? std::nullopt : target.sessionID, target.isPrivate};
}

std::shared_ptr<BrowserPage> BrowserModule::makePage(ID<Shortcut> shortcutID, const URLTarget& target,
                                                     const BrowsingDefaults& defaults,
                                                     PlainAppearance systemAppearance) {
    ResolvedBrowsing options = target.resolved(defaults);
    SessionStores::SessionRef session = sessions_.store(target.sessionID, target.isPrivate);
    auto webView = WebViewFactory::make(session.get(), applicationName_, blocker_.get(), options.blocksAds);
    std::optional<URL> resume;
    // The last visited address is handed on only for a target that is neither private nor set to
    // reload on opening; otherwise the page gets none.
    if (!target.reloadsOnOpen && !target.isPrivate) resume = target.lastVisitedURL;
    auto page = BrowserPage::make(executor_, shortcutID, key(target), std::move(webView), resume, false, std::nullopt);
    // The shared helpers are in place before the options are applied and before the caller sees
    // the page.
    page->siteTrust = siteTrust_;
    page->downloadNames = downloadNames_;
    page->workspace = workspace_;
    page->apply(options, safariVersion_, systemAppearance, blocker_.get());
    return page;
}

std::shared_ptr<BrowserPage> BrowserModule::makeStandalonePage(Executor& executor, ID<Shortcut> shortcutID,
                                                               const URLTarget& target) {
    BrowserPage::Key pageKey{target.url, target.sessionID, false};
    // An ephemeral session keeps its website data in memory only, and the next line keeps
    // credentials from being stored too. The key still carries the target's session and is not
    // marked private.
    GObjectPtr<WebKitNetworkSession> session(webkit_network_session_new_ephemeral());
    webkit_network_session_set_persistent_credential_storage_enabled(session.get(), FALSE);
    // This session does not come from the module's own stores, so its downloads have to be
    // followed explicitly.
    SessionStores::followDownloads(session.get());
    auto webView = WebViewFactory::make(session.get(), SafariUserAgent::current(), nullptr, false);
    return BrowserPage::make(executor, shortcutID, std::move(pageKey), std::move(webView), std::nullopt, false,
                             std::nullopt);
}

void BrowserModule::manageAccounts(LibraryStore& store) {
    // Set up once; later calls keep the first store.
    if (accounts_) return;
    accounts_ = std::make_unique<SessionOperations>(store, sessions_, executor_);
    // An account's pages go (its windows first) before its data, and come
    // back fresh after a clear.
    std::weak_ptr<BrowserModule> weak = weak_from_this();
    // The module owns the object that holds these callbacks, so a strong pointer in them would
    // form a cycle and neither would ever be freed.
    accounts_->dropPages = [weak](ID<Session> id) {
        if (auto module = weak.lock()) module->dropPages(id);
    };
    accounts_->reloadPages = [weak](std::optional<ID<Session>> id) {
        if (auto module = weak.lock()) module->reloadPages(id);
    };
}

void BrowserModule::removeOrphanSessionData(LibraryStore& store) {
    // With an unreadable library the accounts in use are unknown, and their data could be taken
    // for orphans.
    if (store.loadState().isUnreadable()) return;
    std::weak_ptr<BrowserModule> weak = weak_from_this();
    // The store is captured by reference and read only if the module still lives, so it must
    // outlive either the module or the delay.
    executor_.postAfter(seconds(orphanRemovalDelay), [weak, &store] {
        auto module = weak.lock();
        // Checked again because the library's state may have changed during the 3 seconds.
        if (!module || store.loadState().isUnreadable()) return;
        // Read when the removal runs, so an account added meanwhile is kept.
        std::optional<std::unordered_set<ID<Session>>> keeping = store.sessionIDsAcrossBars();
        // An absent set means the accounts are not fully known, which differs from an empty set, a
        // valid answer that is passed on.
        if (!keeping) {
            Log::app().notice("a bar could not be read; leaving session data alone");
            return;
        }
        module->sessions_.removeOrphans(*keeping);
    });
}

} // namespace vellquin
