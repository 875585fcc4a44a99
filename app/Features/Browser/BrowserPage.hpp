#pragma once
// One web page of a web shortcut in the app's own browser, around one web
// view: it knows its shortcut and its account (its Key), applies the
// shortcut's resolved options to the view, and publishes the view's
// navigation state for the chrome. Every observed property notifies only on
// a real change (pages by identity; a NaN progress always counts as one),
// except `downloads` and `dialog`, which notify on every write.
//
// The host owns its pages; a page owns its view, its popup and the parts
// that answer for it by role: its navigation policy, its questions, its
// downloads, its scripts and its context menu, each knowing the page only
// through a small port. It holds its opener weakly. The relay, the menu
// hook and every pending answer hold the page (or a part of it, which lives
// as long as the page) weakly, so nothing keeps a page alive behind its
// host's back. Made by make() on the main thread, used and destroyed there.
//
// Appearance: the engine has no per-view colour scheme; `prefers-color-
// scheme` follows the app-wide dark-theme setting. A page follows the app
// (`system`), darkens itself (`forcedDark`, the inverting style), or, when
// it asks for `light` or `dark` unlike the app, carries a user style sheet
// ":root{color-scheme:…}" in its own content manager.

#include "Browsing/NewPageRule.hpp"
#include "Features/Browser/BrowserDialog.hpp"
#include "Features/Browser/ContentBlocking.hpp"
#include "Features/Browser/BrowserDownload.hpp"
#include "Features/Browser/BrowserWebView.hpp"
#include "Features/Browser/PageContextMenu.hpp"
#include "Features/Browser/PageDownloads.hpp"
#include "Features/Browser/PageNavigationPolicy.hpp"
#include "Features/Browser/PageQuestions.hpp"
#include "Features/Browser/PageScripts.hpp"
#include "Features/Browser/PlainAppearance.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Library/ContentSize.hpp"
#include "Library/ID.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Library/Session.hpp"
#include "Library/Shortcut.hpp"
#include "Support/CSSColor.hpp"
#include "Support/Hashing.hpp"
#include "Support/Observable.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"

#include <sigc++/connection.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellquin {

class SiteTrust;
class WorkspaceOpening;

// The look a page's view takes, given the app's own: `system` follows the
// app, `light` and `dark` are themselves, `forcedDark` is dark.
PlainAppearance plainAppearance(PageAppearance appearance, PlainAppearance matching);

class BrowserPage : public std::enable_shared_from_this<BrowserPage> {
public:
    // Which page a shortcut's options call for.
    struct Key {
        // The shortcut's own address, not the last one visited.
        URL url;
        // Absent for the default account, and always for a private page.
        std::optional<ID<Session>> sessionID;
        bool isPrivate = false;

        friend bool operator==(const Key&, const Key&) = default;
        auto hashedFields() const { return std::tie(url, sessionID, isPrivate); }
    };

    // Calls the print end and the hold's end; see printPage().
    class PrintWatcher {
    public:
        PrintWatcher(WebKitPrintOperation* operation, std::function<void()> finished);
        ~PrintWatcher();
        PrintWatcher(const PrintWatcher&) = delete;
        PrintWatcher& operator=(const PrintWatcher&) = delete;
        WebKitPrintOperation* operation() const { return operation_.get(); }
        // Runs `finished`, once.
        void end();

    private:
        GObjectPtr<WebKitPrintOperation> operation_;
        std::function<void()> finished_;
        gulong finishedHandler_ = 0;
        gulong failedHandler_ = 0;
    };

    // Makes the page around its view: the relay, the page script, the menu
    // hook and the view's observation are in place; nothing loads.
    // Its parts' later work runs through `executor`, which must outlive it.
    static std::shared_ptr<BrowserPage> make(Executor& executor, ID<Shortcut> shortcutID, Key key,
                                             std::unique_ptr<BrowserWebView> webView,
                                             std::optional<URL> resumeURL, bool isPopup,
                                             std::optional<ContentSize> requestedSize);
    ~BrowserPage();
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    // --- Given
    ID<Shortcut> shortcutID() const { return shortcutID_; }
    const Key& key() const { return key_; }
    BrowserWebView& webView() const { return *webView_; }
    bool isPopup() const { return isPopup_; }
    // A popup's size is known once its window features arrive (see
    // isReadyToShow()).
    const std::optional<ContentSize>& requestedSize() const { return requestedSize_; }
    const std::optional<URL>& resumeURL() const { return resumeURL_; }

    // --- Observed
    std::shared_ptr<BrowserPage> opener() const { return opener_.lock(); }
    void setOpener(const std::shared_ptr<BrowserPage>& page);
    sigc::signal<void()>& openerChanged() { return openerChanged_; }
    const std::shared_ptr<BrowserPage>& popup() const { return popup_.value(); }
    void setPopup(std::shared_ptr<BrowserPage> page) { popup_.set(std::move(page)); }
    sigc::signal<void()>& popupChanged() { return popup_.changed(); }

    const std::optional<URL>& url() const { return url_.value(); }
    sigc::signal<void()>& urlChanged() { return url_.changed(); }
    const std::string& title() const { return title_.value(); }
    sigc::signal<void()>& titleChanged() { return title_.changed(); }
    bool canGoBack() const { return canGoBack_.value(); }
    sigc::signal<void()>& canGoBackChanged() { return canGoBack_.changed(); }
    bool canGoForward() const { return canGoForward_.value(); }
    sigc::signal<void()>& canGoForwardChanged() { return canGoForward_.changed(); }
    bool isLoading() const { return isLoading_.value(); }
    sigc::signal<void()>& isLoadingChanged() { return isLoading_.changed(); }
    double progress() const { return progress_.value(); }
    sigc::signal<void()>& progressChanged() { return progress_.changed(); }
    // While the blocker holds the page's load until its rules are in place.
    bool waitsForRules() const { return waitsForRules_.value(); }
    sigc::signal<void()>& waitsForRulesChanged() { return waitsForRules_.changed(); }
    // The progress shown while the load waits, before the rules compile.
    static constexpr double waitingProgress = 0.1;
    // What the page says while it waits: that it prepares the blocking,
    // then how the rules' compile goes, so the wait never looks stuck.
    const std::string& waitNote() const { return waitNote_.value(); }
    sigc::signal<void()>& waitNoteChanged() { return waitNote_.changed(); }
    static std::string waitNoteFor(const ContentBlocking::Wait& wait);
    // The progress line's value for the wait: from waitingProgress towards,
    // never to, nine tenths as the compile works.
    static double waitProgressFor(const ContentBlocking::Wait& wait);
    const std::optional<CSSColor>& themeColor() const { return themeColor_.value(); }
    sigc::signal<void()>& themeColorChanged() { return themeColor_.changed(); }

    int addressFocusRequest() const { return addressFocusRequest_.value(); }
    void setAddressFocusRequest(int value) { addressFocusRequest_.set(value); }
    sigc::signal<void()>& addressFocusRequestChanged() { return addressFocusRequest_.changed(); }

    bool isFinding() const { return isFinding_.value(); }
    void setFinding(bool value) { isFinding_.set(value); }
    sigc::signal<void()>& isFindingChanged() { return isFinding_.changed(); }
    const std::string& findText() const { return findText_.value(); }
    void setFindText(std::string text) { findText_.set(std::move(text)); }
    sigc::signal<void()>& findTextChanged() { return findText_.changed(); }
    bool findMissed() const { return findMissed_.value(); }
    void setFindMissed(bool value) { findMissed_.set(value); }
    sigc::signal<void()>& findMissedChanged() { return findMissed_.changed(); }
    int findFocusRequest() const { return findFocusRequest_.value(); }
    void setFindFocusRequest(int value) { findFocusRequest_.set(value); }
    sigc::signal<void()>& findFocusRequestChanged() { return findFocusRequest_.changed(); }

    const std::optional<std::string>& hoveredLink() const { return scripts_->hoveredLink(); }
    sigc::signal<void()>& hoveredLinkChanged() { return scripts_->hoveredLinkChanged(); }
    // Not observed: the link the page script last reported under a
    // secondary click. The context menu takes its link from the engine's
    // hit test instead, which a page cannot post.
    const std::optional<URL>& menuLink() const { return scripts_->menuLink(); }

    // Newest first; notifies on every write.
    const std::vector<std::shared_ptr<BrowserDownload>>& downloads() const { return downloads_->list(); }
    void setDownloads(std::vector<std::shared_ptr<BrowserDownload>> list) { downloads_->setList(std::move(list)); }
    sigc::signal<void()>& downloadsChanged() { return downloads_->listChanged(); }

    // The question the page waits on; notifies on every write.
    const std::shared_ptr<BrowserDialog>& dialog() const { return questions_->dialog(); }
    void setDialog(std::shared_ptr<BrowserDialog> value) { questions_->setDialog(std::move(value)); }
    sigc::signal<void()>& dialogChanged() { return questions_->dialogChanged(); }

    const std::optional<ResolvedBrowsing>& applied() const { return applied_.value(); }
    sigc::signal<void()>& appliedChanged() { return applied_.changed(); }
    bool isPlayingMedia() const { return isPlayingMedia_.value(); }
    sigc::signal<void()>& isPlayingMediaChanged() { return isPlayingMedia_.changed(); }

    // --- Parts by role
    PageNavigationPolicy& navigationPolicy() { return *navigation_; }
    PageQuestions& questions() { return *questions_; }
    PageDownloads& downloadList() { return *downloads_; }
    PageScripts& scripts() { return *scripts_; }

    // --- Not observed
    const std::string& lastSafariVersion() const { return lastSafariVersion_; }
    ContentBlocking* lastBlocker() const { return lastBlocker_; }
    bool isInverted() const { return scripts_->isInverted(); }
    bool isPrinting() const { return static_cast<bool>(printing_); }
    // Child pages show in place (the panel) or in windows of their own.
    bool opensTabs = true;

    // Set by the host: around a sheet or system panel on the page's window.
    std::function<void()> beginHold;
    std::function<void()> endHold;
    // Set by the host: whether a download asks where to save.
    std::function<bool()> asksWhereToSaveDownloads = [] { return true; };
    // Set by the host: its memory of trusted sites.
    std::shared_ptr<SiteTrust> siteTrust;
    // Set by the host: the names its running downloads were given (none:
    // the page keeps its own). Children take their opener's.
    std::shared_ptr<DownloadNames> downloadNames;
    // Where addresses go to other apps (the host's workspace); empty: they
    // go nowhere. Children take their opener's.
    std::shared_ptr<WorkspaceOpening> workspace;

    // --- Children
    // A new window asked for by the page: a child at the end of the chain
    // on a view related to `related`; returns the child's view (not yet
    // shown) for the engine to load into. One that asks for no size when
    // it is ready to show is handed to the browser instead, when asked.
    WebKitWebView* openPopup(WebKitWebView* related, const PageNavigationPolicy::Port::Popup& popup = {});
    // A child at the end of the chain, loading the address (the shortcut's
    // own when none).
    std::shared_ptr<BrowserPage> openTab(const std::optional<URL>& url = std::nullopt);
    // On a child, closes it and what it opened; on the shortcut's own page,
    // closes only what it opened.
    void closePopup();
    // The last page of the chain.
    std::shared_ptr<BrowserPage> frontmost();
    // This page, then every page after it.
    std::vector<std::shared_ptr<BrowserPage>> chain();
    // The applied choice, else the opener's, else thisPage.
    NewWindowLinks newWindowLinks() const;
    // For children: a popup's window features arrived, so its requested
    // size is read and the host may show it now. A tab is ready at once.
    bool isReadyToShow() const { return readyToShow_.value(); }
    sigc::signal<void()>& readyToShowChanged() { return readyToShow_.changed(); }

    // --- Navigation
    // The page's answer to what a new page request gets.
    NewPageOutcome newPageOutcome(const NewPageRequest& request) const {
        return navigation_->newPageOutcome(request);
    }
    // Hands an address to another app through the workspace; false when
    // refused (see BrowserNavigation::handOff).
    bool handOff(const URL& url, bool userGesture) { return navigation_->handOff(url, userGesture); }

    // --- Find
    void showFind();
    void hideFind();
    void find(bool backwards);
    // Searches forwards again after the find text was edited.
    void findTextEdited();

    // --- Loading and navigation
    // Loads the first address (the resume address, else the key's) when
    // the view has none and is not loading. A page whose blocking rules are
    // on their way has its load held by the blocker until they are in place
    // (no content meanwhile); it shows that address and counts as loading,
    // and stop() forgets the held load.
    void loadIfNeeded();
    bool hasContent() const;
    void reload();
    void navigate(const URL& url);
    void goBack();
    void goForward();
    void go(WebKitBackForwardListItem* item);
    void stop();
    // Nearest first, both.
    std::vector<WebKitBackForwardListItem*> backList() const;
    std::vector<WebKitBackForwardListItem*> forwardList() const;
    // The http(s) address without its fragment; absent otherwise.
    std::optional<URL> resumableURL() const;
    static std::optional<URL> resumable(const std::optional<URL>& address);
    // The title, else the address's host, else the whole address.
    std::string tabTitle() const;
    static std::string tabTitle(const std::string& title, const std::optional<URL>& url, const URL& keyURL);

    // --- Options
    // Brings the options to this page and its popups; reloads a loaded page
    // only when its agent text or its content rules changed.
    void apply(const ResolvedBrowsing& options, const std::string& safariVersion, PlainAppearance systemAppearance,
               ContentBlocking* blocker);
    // The app's look changed.
    void reapplyAppearance(PlainAppearance systemAppearance);
    // The agent text the page set, absent for the engine's own.
    const std::optional<std::string>& customUserAgent() const { return customUserAgent_; }
    // The colour scheme the page's own style sheet names, absent without one.
    const std::optional<PlainAppearance>& schemeSheet() const { return schemeSheet_; }

    // --- Scripts and forced dark
    void received(JSCValue* message) { scripts_->received(message); }
    // For messages read from elsewhere: the kind and address as posted.
    void received(const std::optional<std::string>& kind, const std::optional<std::string>& href) {
        scripts_->received(kind, href);
    }
    // A colour for the page; forced dark follows it.
    void setTheme(const std::optional<CSSColor>& color);
    // Whether the view plays audio; never waits on the page.
    void refreshPlaybackState();
    void pauseMedia() { scripts_->pauseMedia(); }
    // Runs a script in the page script's world, its answer ignored.
    void runScript(const std::string& script) { scripts_->runScript(script); }

    // --- Dialogs
    // Asks one question; a pending one is cancelled first.
    void ask(BrowserDialog::Kind kind, std::string message, std::optional<std::string> detail,
             BrowserDialog::Finish then) {
        questions_->ask(std::move(kind), std::move(message), std::move(detail), std::move(then));
    }
    // Whether the page reads and adds to the host's memory of sites, under
    // its account; a private page never does.
    bool usesSiteTrust() const { return siteTrust && !key_.isPrivate; }

    // --- Downloads
    // Hands a download a session started to the page of its view; one
    // without a live page is stopped.
    static void downloadStarted(WebKitDownload* download);
    // The page whose view this is, if it lives.
    static std::shared_ptr<BrowserPage> pageOf(WebKitWebView* view);
    // Keeps only the running entries, in their order.
    void clearFinishedDownloads() { downloads_->clearFinished(); }

    // --- Context menu
    // Called with the view's menu just before it opens.
    void addRows(WebKitContextMenu* menu, WebKitHitTestResult* hit) { menu_->addRows(menu, hit); }

    // --- Printing
    // The print dialog on the page's window, between beginHold and endHold;
    // nothing when the view is in no window.
    void printPage();

    // Ends the page for good.
    void tearDown();
    bool isTornDown() const { return tornDown_; }

private:
    BrowserPage(Executor& executor, ID<Shortcut> shortcutID, Key key, std::unique_ptr<BrowserWebView> webView,
                std::optional<URL> resumeURL, bool isPopup, std::optional<ContentSize> requestedSize);
    // Makes the parts by role, each with its port back to this page.
    void makeParts();
    void observe();
    std::shared_ptr<BrowserPage> makeChild(WebKitWebView* related, std::optional<ContentSize> requestedSize);
    void dismissPopup();
    void windowPropertiesArrived();
    void findAnswered(bool missed);
    // Shows the notice with Reload in place of a page whose web process
    // ended (BrowserPageProcessEnd.cpp); a reload makes a new process.
    void webProcessEnded(WebKitWebProcessTerminationReason reason);
    // When the notice was last shown: a process that ends again that soon
    // (one that cannot start at all) is not started for the notice again.
    std::optional<Clock::time_point> endNoticeShown_;
    // From a process's end until the next document has loaded: the engine
    // gives a new web process its drawing size only when the view's size
    // changes, so until then the view is resized once more (a point less
    // for one frame) at its commit and its end, or the notice stays unseen.
    bool relaunched_ = false;
    void resizeForNewProcess();
    // Ends the wait once the blocker no longer holds the load (made, or
    // forgotten) and reads the view's own state.
    void readWait();
    void readURL();
    void readTitle();
    void readHistory();
    void readLoading();
    void readProgress();
    // Follows the blocker's wait while the load is held.
    void readRulesWait();
    void readThemeColor();
    void setViewAppearance(PageAppearance asked, PlainAppearance systemAppearance);
    void load(const URL& url);

    Executor& executor_;
    ID<Shortcut> shortcutID_;
    Key key_;
    std::unique_ptr<BrowserWebView> webView_;
    bool isPopup_;
    std::optional<ContentSize> requestedSize_;
    // What the opener asked this popup for.
    PageNavigationPolicy::Port::Popup asked_;
    // Searches sent to the engine and answers back, in order.
    std::uint64_t findsAsked_ = 0;
    std::uint64_t findsAnswered_ = 0;
    std::weak_ptr<BrowserPage> opener_;
    sigc::signal<void()> openerChanged_;
    Observable<bool> readyToShow_{false};
    // The app's look given to the last apply or reapplyAppearance, for
    // the children made later.
    PlainAppearance lastAppearance_ = PlainAppearance::light;
    Observable<std::shared_ptr<BrowserPage>> popup_;
    Observable<std::optional<URL>> url_;
    Observable<std::string> title_;
    Observable<bool> canGoBack_{false};
    Observable<bool> canGoForward_{false};
    Observable<bool> isLoading_{false};
    Observable<double> progress_{0.0};
    Observable<bool> waitsForRules_{false};
    Observable<std::string> waitNote_;
    // The address whose load the blocker holds.
    std::optional<URL> heldURL_;
    // The blocker's wait, followed while the load is held.
    sigc::connection rulesWait_;
    Observable<std::optional<CSSColor>> themeColor_;
    Observable<int> addressFocusRequest_{0};
    Observable<bool> isFinding_{false};
    Observable<std::string> findText_;
    Observable<bool> findMissed_{false};
    Observable<int> findFocusRequest_{0};
    Observable<std::optional<ResolvedBrowsing>> applied_;
    // Signal handlers on the view and its history, dropped by tearDown().
    std::vector<std::pair<GObject*, gulong>> observations_;
    std::optional<URL> resumeURL_;
    std::string lastSafariVersion_;
    ContentBlocking* lastBlocker_ = nullptr;
    std::unique_ptr<PrintWatcher> printing_;
    Observable<bool> isPlayingMedia_{false};

    std::optional<std::string> customUserAgent_;
    // The engine's agent with the application name, for the default choice.
    std::string baseUserAgent_;
    std::optional<PlainAppearance> schemeSheet_;
    WebKitUserStyleSheet* schemeStyleSheet_ = nullptr;
    bool tornDown_ = false;
    // Last, so they go before the view and the state their ports read.
    std::unique_ptr<PageNavigationPolicy> navigation_;
    std::unique_ptr<PageQuestions> questions_;
    std::unique_ptr<PageDownloads> downloads_;
    std::unique_ptr<PageScripts> scripts_;
    std::unique_ptr<PageContextMenu> menu_;
};

} // namespace vellquin

