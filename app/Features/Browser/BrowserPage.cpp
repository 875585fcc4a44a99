/*
 * Wraps one web view as a page: it mirrors the engine's state into observable values, starts and
 * stops loads, applies browsing options, and runs find and printing. make() builds the page in a
 * fixed order, first the parts that do the scripts, navigation, questions, downloads and menu,
 * then the signal handlers, whose first readings already use the scripts. A load may be held until
 * the content blocker's rules are ready; heldURL_ marks that time, and the read methods then show
 * the held address as a load under way. tearDown() ends the parts and takes the view out of its
 * container.
 */
#include "Features/Browser/BrowserPage.hpp"

#include "Features/Browser/ContentBlocking.hpp"
#include "Library/BrowserAgent.hpp"
#include "Library/URLTarget.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Platform/Log.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace vellquin {

namespace {

// make() stores a weak pointer to the page on the view under this key, and pageOf() reads it back.
constexpr const char* pageDataKey = "vellquin-page";
constexpr guint findMatchCap = 100;

// A null or an empty address both mean that the view has loaded nothing; hasContent() rests on
// this.
std::optional<URL> viewAddress(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !*uri) return std::nullopt;
    return URL::parse(uri);
}

// Takes a view out of whatever holds it.
void detachViewFromParent(GtkWidget* widget) {
    // The known containers keep their own reference to a child, so each is asked to let go through
    // its own call. Only a parent of another kind has the view unparented directly.
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent) return;
    if (GTK_IS_WINDOW(parent)) {
        gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    } else if (GTK_IS_BOX(parent)) {
        gtk_box_remove(GTK_BOX(parent), widget);
    } else if (GTK_IS_STACK(parent)) {
        gtk_stack_remove(GTK_STACK(parent), widget);
    } else if (GTK_IS_OVERLAY(parent)) {
        // An overlay holds one main child and any number of widgets above it, and each sort is
        // removed by a different call.
        if (gtk_overlay_get_child(GTK_OVERLAY(parent)) == widget) {
            gtk_overlay_set_child(GTK_OVERLAY(parent), nullptr);
        } else {
            gtk_overlay_remove_overlay(GTK_OVERLAY(parent), widget);
        }
    } else {
        gtk_widget_unparent(widget);
    }
}

std::string schemeSheetText(PlainAppearance appearance) {
    return appearance == PlainAppearance::dark ? ":root{color-scheme:dark}" : ":root{color-scheme:light}";
}

} // namespace

// Reduces the four choices to light or dark: forcedDark counts as dark, and only system takes the
// matching value. The return after the switch serves a value outside the enum.
PlainAppearance plainAppearance(PageAppearance appearance, PlainAppearance matching) {
    switch (appearance) {
    case PageAppearance::system: return matching;
    case PageAppearance::light: return PlainAppearance::light;
    case PageAppearance::dark:
    case PageAppearance::forcedDark: return PlainAppearance::dark;
    }
    return matching;
}

// --- Print watcher

BrowserPage::PrintWatcher::PrintWatcher(WebKitPrintOperation* operation, std::function<void()> finished)
    : operation_(WEBKIT_PRINT_OPERATION(g_object_ref(operation))), finished_(std::move(finished)) {
    // "finished" and "failed" both lead to end(), so the callback runs whichever way the operation
    // closes.
    auto end = +[](WebKitPrintOperation*, gpointer self) { static_cast<PrintWatcher*>(self)->end(); };
    finishedHandler_ = g_signal_connect(operation_.get(), "finished", G_CALLBACK(end), this);
    failedHandler_ = g_signal_connect_swapped(
        operation_.get(), "failed", G_CALLBACK(+[](gpointer self) { static_cast<PrintWatcher*>(self)->end(); }), this);
}

// The handlers hold a plain pointer to this watcher, so they must go before it does; the operation
// itself can live on through other references.
BrowserPage::PrintWatcher::~PrintWatcher() {
    g_signal_handler_disconnect(operation_.get(), finishedHandler_);
    g_signal_handler_disconnect(operation_.get(), failedHandler_);
}

void BrowserPage::PrintWatcher::end() {
    // Taken out first: the callback may destroy this watcher.
    std::function<void()> finished = std::exchange(finished_, nullptr);
    // A second call finds the callback already taken and does nothing, so a cancelled dialog and a
    // signal from the engine can both end the same watcher.
    if (finished) finished();
}

// --- Making

BrowserPage::BrowserPage(Executor& executor, ID<Shortcut> shortcutID, Key key, std::unique_ptr<BrowserWebView> webView,
                         std::optional<URL> resumeURL, bool isPopup, std::optional<ContentSize> requestedSize)
    : executor_(executor),
      shortcutID_(shortcutID),
      key_(std::move(key)),
      webView_(std::move(webView)),
      isPopup_(isPopup),
      requestedSize_(requestedSize),
      resumeURL_(std::move(resumeURL)) {
    // Read before apply() sets an agent, so that the engine's own text can be put back when the
    // options ask for none.
    const char* agent = webkit_settings_get_user_agent(webView_->settings());
    baseUserAgent_ = agent ? agent : "";
}

std::shared_ptr<BrowserPage> BrowserPage::make(Executor& executor, ID<Shortcut> shortcutID, Key key,
                                               std::unique_ptr<BrowserWebView> webView,
                                               std::optional<URL> resumeURL, bool isPopup,
                                               std::optional<ContentSize> requestedSize) {
    std::shared_ptr<BrowserPage> page(new BrowserPage(executor, shortcutID, std::move(key), std::move(webView),
                                                      std::move(resumeURL), isPopup, requestedSize));
    // Cannot move into the constructor: the parts need shared_from_this(), which works only once a
    // shared_ptr owns the page. It also has to precede observe(), whose first readings reach
    // scripts_ through setTheme().
    page->makeParts();
    std::weak_ptr<BrowserPage> weak = page;
    page->webView_->onMenu = [weak](WebKitContextMenu* menu, WebKitHitTestResult* hit) {
        if (auto owner = weak.lock()) owner->addRows(menu, hit);
    };
    page->observe();
    WebKitWebView* view = page->webView_->view();
    // The view owns this heap copy and deletes it through the callback when the view goes. Being
    // weak, it does not keep the page alive.
    g_object_set_data_full(G_OBJECT(view), pageDataKey, new std::weak_ptr<BrowserPage>(weak),
                           +[](gpointer data) { delete static_cast<std::weak_ptr<BrowserPage>*>(data); });
    return page;
}

void BrowserPage::makeParts() {
    std::shared_ptr<BrowserPage> self = shared_from_this();
    std::weak_ptr<BrowserPage> weak = self;
    WebKitWebView* view = webView_->view();
    // Each part lives as long as the page: a weak reference to it made on
    // the page's own count says whether it (and the page) still does.
    scripts_ = std::make_unique<PageScripts>(
        view, executor_, PageScripts::Port{
                  .hasContent = [this] { return hasContent(); },
                  .ended = [this] { return tornDown_; },
                  .forcedDark = [this] { return applied() && applied()->pageAppearance == PageAppearance::forcedDark; },
                  .themeColor = [this] { return themeColor(); },
                  .setThemeColor = [this](const std::optional<CSSColor>& color) { setTheme(color); },
                  .refusedPortLink = [this](const URL& address) {
                      PageNavigationPolicy::showRefusedPort(webView_->view(), address);
                  },
              });
    // This shared_ptr points at the part but counts on the page, so it never deletes the part;
    // scripts_ remains its owner. The questions and downloads parts are started the same way.
    scripts_->start(std::shared_ptr<PageScripts>(self, scripts_.get()));
    navigation_ = std::make_unique<PageNavigationPolicy>(
        view, PageNavigationPolicy::Port{
                  .newWindowLinks = [this] { return newWindowLinks(); },
                  .openPopup = [this](WebKitWebView* related, const PageNavigationPolicy::Port::Popup& popup) {
                      return openPopup(related, popup);
                  },
                  .now = [this] { return executor_.now(); },
                  .workspace = [this] { return workspace; },
                  .tell =
                      [this](const std::string& message) {
                          // A notice has no answer to act on, hence the empty callback.
                          ask(BrowserDialog::Notice{}, message, std::nullopt,
                              [](bool, std::optional<std::string>, std::optional<std::string>) {});
                      },
              });
    questions_ = std::make_unique<PageQuestions>(view, key_.sessionID,
                                                 PageQuestions::Port{
                                                     .beginHold = [this] { if (beginHold) beginHold(); },
                                                     .endHold = [this] { if (endHold) endHold(); },
                                                     .siteTrust = [this] {
                                                         // Null tells the questions part that this page has
                                                         // no remembered trust to use.
                                                         return usesSiteTrust() ? siteTrust.get() : nullptr;
                                                     },
                                                     .ended = [this] { return tornDown_; },
                                                 });
    questions_->start(std::shared_ptr<PageQuestions>(self, questions_.get()));
    downloads_ = std::make_unique<PageDownloads>(PageDownloads::Port{
        .asksWhereToSave = [this] { return asksWhereToSaveDownloads(); },
        .saveFile = [this](const Dialogs::Save& request,
                           std::function<void(std::optional<Dialogs::Saved>)> saved) {
            questions_->saveFile(request, std::move(saved));
        },
        .names = [this] { return downloadNames; },
    });
    downloads_->start(std::shared_ptr<PageDownloads>(self, downloads_.get()));
    // The tab and print actions lock a weak pointer, unlike the plain captures beside them, so a
    // row chosen after the page has gone does nothing.
    menu_ = std::make_unique<PageContextMenu>(PageContextMenu::Port{
        .opensTabs = [this] { return opensTabs; },
        .url = [this] { return url(); },
        .workspace = [this] { return workspace; },
        .openTab =
            [weak](const URL& address) {
                if (auto page = weak.lock()) page->openTab(address);
            },
        .print =
            [weak] {
                if (auto page = weak.lock()) page->printPage();
            },
    });
}

// Null for a null view, a view that make() never marked, and a page that is destroyed or torn
// down, so callers need only one test.
std::shared_ptr<BrowserPage> BrowserPage::pageOf(WebKitWebView* view) {
    if (!view) return nullptr;
    auto* weak = static_cast<std::weak_ptr<BrowserPage>*>(g_object_get_data(G_OBJECT(view), pageDataKey));
    auto page = weak ? weak->lock() : nullptr;
    return page && !page->isTornDown() ? page : nullptr;
}

// A download is adopted by the page whose view started it. Without a live page there is no
// downloads part to follow it, so it is cancelled rather than left running unattended.
void BrowserPage::downloadStarted(WebKitDownload* download) {
    std::shared_ptr<BrowserPage> page = pageOf(webkit_download_get_web_view(download));
    if (!page) {
        Log::browser().notice("a download without a page was stopped");
        webkit_download_cancel(download);
        return;
    }
    page->downloads_->adopt(download);
}

// The signal handlers and the rules connection carry a plain pointer to the page, so they are cut
// here for a page that was never torn down. After tearDown() the list of handlers is already
// empty.
BrowserPage::~BrowserPage() {
    rulesWait_.disconnect();
    for (auto& [object, handler] : observations_) g_signal_handler_disconnect(object, handler);
    observations_.clear();
    if (schemeStyleSheet_) webkit_user_style_sheet_unref(schemeStyleSheet_);
}

void BrowserPage::setOpener(const std::shared_ptr<BrowserPage>& page) {
    // The opener is held weakly. When it has already expired, setting null compares equal and
    // emits nothing.
    if (opener_.lock() == page) return;
    opener_ = page;
    openerChanged_.emit();
}

// --- Observing the view

void BrowserPage::observe() {
    WebKitWebView* view = webView_->view();
    // The swapped connection passes the page as the first argument, so the callbacks can ignore
    // whatever else a signal carries. Each handler is recorded for disconnecting later.
    auto connect = [this](gpointer object, const char* signal, GCallback callback) {
        observations_.emplace_back(G_OBJECT(object), g_signal_connect_swapped(object, signal, callback, this));
    };
    connect(view, "notify::uri", G_CALLBACK(+[](BrowserPage* page) { page->readURL(); }));
    connect(view, "notify::title", G_CALLBACK(+[](BrowserPage* page) { page->readTitle(); }));
    connect(webkit_web_view_get_back_forward_list(view), "changed",
            G_CALLBACK(+[](BrowserPage* page) { page->readHistory(); }));
    connect(view, "notify::is-loading", G_CALLBACK(+[](BrowserPage* page) { page->readLoading(); }));
    connect(view, "notify::estimated-load-progress", G_CALLBACK(+[](BrowserPage* page) { page->readProgress(); }));
    connect(view, "notify::theme-color", G_CALLBACK(+[](BrowserPage* page) { page->readThemeColor(); }));
    // A navigation leaves the link it came from: the next document says
    // what is under the pointer. A finished load is a new document: it gets
    // the dark style again when the decision calls for it, and its body
    // colour is looked at.
    observations_.emplace_back(
        G_OBJECT(view), g_signal_connect(view, "load-changed",
                                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                                             auto* page = static_cast<BrowserPage*>(self);
                                             PageScripts& scripts = *page->scripts_;
                                             if (event == WEBKIT_LOAD_STARTED) scripts.forgetHoveredLink();
                                             // After a relaunch the size is handed over twice,
                                             // when the load commits and when it finishes; the
                                             // flag drops only at the finish, so later loads skip
                                             // this.
                                             if (page->relaunched_ && (event == WEBKIT_LOAD_COMMITTED ||
                                                                       event == WEBKIT_LOAD_FINISHED)) {
                                                 page->relaunched_ = event != WEBKIT_LOAD_FINISHED;
                                                 page->resizeForNewProcess();
                                             }
                                             if (event != WEBKIT_LOAD_FINISHED) return;
                                             scripts.forgetInvertedStyle();
                                             scripts.updateForcedDark();
                                             scripts.probeBodyColor();
                                         }),
                                         this));
    connect(view, "ready-to-show", G_CALLBACK(+[](BrowserPage* page) { page->windowPropertiesArrived(); }));
    connect(view, "close", G_CALLBACK(+[](BrowserPage* page) { page->closePopup(); }));
    observations_.emplace_back(
        G_OBJECT(view), g_signal_connect(view, "web-process-terminated",
                                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                        gpointer self) {
                                             static_cast<BrowserPage*>(self)->webProcessEnded(reason);
                                         }),
                                         this));
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    connect(finder, "found-text", G_CALLBACK(+[](BrowserPage* page) { page->findAnswered(false); }));
    connect(finder, "failed-to-find-text", G_CALLBACK(+[](BrowserPage* page) { page->findAnswered(true); }));
    // Signals report only later changes, so the current values are read once here.
    readURL();
    readTitle();
    readHistory();
    readLoading();
    readProgress();
    readThemeColor();
}

// Ends the waiting state once the blocker no longer holds this view's load. The address, loading
// and progress readers call it first, so any of those engine signals is enough to notice the
// release. All three values are read again because they still showed the held load.
void BrowserPage::readWait() {
    WebKitWebView* view = webView_->view();
    if (!heldURL_ || (lastBlocker_ && lastBlocker_->holdsLoad(view))) return;
    heldURL_.reset();
    rulesWait_.disconnect();
    waitsForRules_.set(false);
    url_.set(viewAddress(view));
    isLoading_.set(webkit_web_view_is_loading(view));
    progress_.set(webkit_web_view_get_estimated_load_progress(view));
}

void BrowserPage::readURL() {
    readWait();
    // During the wait the view still reports its old address, or none, so the held one takes
    // precedence.
    url_.set(heldURL_ ? heldURL_ : viewAddress(webView_->view()));
}

void BrowserPage::readTitle() {
    const char* title = webkit_web_view_get_title(webView_->view());
    title_.set(title ? title : "");
}

void BrowserPage::readHistory() {
    canGoBack_.set(webkit_web_view_can_go_back(webView_->view()));
    canGoForward_.set(webkit_web_view_can_go_forward(webView_->view()));
}

void BrowserPage::readLoading() {
    readWait();
    // A held load counts as loading although the engine has not begun it.
    isLoading_.set(heldURL_ || webkit_web_view_is_loading(webView_->view()));
    // The history changes with a navigation, which the list may report
    // before the view's own state follows.
    readHistory();
}

void BrowserPage::readProgress() {
    readWait();
    WebKitWebView* view = webView_->view();
    // When the view is busy with a load of its own, the engine's progress is shown instead of the
    // wait's.
    if (heldURL_ && !webkit_web_view_is_loading(view)) {
        progress_.set(waitProgressFor(lastBlocker_ ? *lastBlocker_->wait() : ContentBlocking::Wait{}));
    } else {
        progress_.set(webkit_web_view_get_estimated_load_progress(view));
    }
}

// The second line appears only while compiling and after some time has passed: with zero seconds
// the note is just its first line. The quiet flag chooses between the two wordings.
std::string BrowserPage::waitNoteFor(const ContentBlocking::Wait& wait) {
    std::string note = "Preparing content blocking…";
    if (wait.compiling && wait.seconds > 0) {
        note += wait.quiet ? "\nWaiting for the rules’ compiler: " : "\nCompiling the ad and tracker rules: ";
        note += std::to_string(wait.seconds) + " s so far";
    }
    return note;
}

// Maps the compiled fraction onto the range from waitingProgress to 0.9: 0 gives waitingProgress,
// 0.5 the midpoint and 1 gives 0.9, so a wait never looks like a finished load. A fraction that is
// not finite counts as 0, because clamp() would let a NaN through.
double BrowserPage::waitProgressFor(const ContentBlocking::Wait& wait) {
    constexpr double most = 0.9;
    const double done = std::isfinite(wait.fraction) ? std::clamp(wait.fraction, 0.0, 1.0) : 0.0;
    return waitingProgress + (most - waitingProgress) * done;
}

// Runs on each change of the blocker's wait. It only refreshes the note and the bar; ending the
// wait is left to readWait().
void BrowserPage::readRulesWait() {
    if (!heldURL_ || !lastBlocker_) return;
    const ContentBlocking::Wait& wait = *lastBlocker_->wait();
    waitNote_.set(waitNoteFor(wait));
    if (!webkit_web_view_is_loading(webView_->view())) progress_.set(waitProgressFor(wait));
}

void BrowserPage::readThemeColor() {
    GdkRGBA rgba;
    // A page without a theme colour leaves the last one standing.
    if (!webkit_web_view_get_theme_color(webView_->view(), &rgba)) return;
    // An unset theme colour reads as fully transparent black.
    if (rgba.alpha == 0) return;
    setTheme(CSSColor(rgba.red, rgba.green, rgba.blue, rgba.alpha));
}

void BrowserPage::setTheme(const std::optional<CSSColor>& color) {
    themeColor_.set(color);
    // The scripts read the colour back through their port, so it has to be stored before they
    // decide.
    scripts_->updateForcedDark();
}

void BrowserPage::refreshPlaybackState() {
    // Only sound counts, so a silent video is not playing. observe() connects no signal for this,
    // so the value is taken when this method is called.
    isPlayingMedia_.set(webkit_web_view_is_playing_audio(webView_->view()));
}

// --- Loading and navigation

void BrowserPage::load(const URL& url) {
    // A page that waits for its blocking rules loads once they are in place.
    if (lastBlocker_ && lastBlocker_->holdLoad(webView_->view(), url.text())) {
        // Shown as a load under way, at its address: a blank page with no
        // sign of it reads as a browser that does nothing.
        heldURL_ = url;
        // Set by hand, since the engine has not been given the address and will send no signal for
        // it.
        url_.set(url);
        isLoading_.set(true);
        // A second address entered during the wait replaces the first; its old connection must go,
        // or the wait would be followed twice.
        rulesWait_.disconnect();
        rulesWait_ = lastBlocker_->wait().changed().connect([this] { readRulesWait(); });
        // Fills in the note and the progress before waitsForRules_ turns true, so whoever reacts
        // to that finds them ready.
        readRulesWait();
        waitsForRules_.set(true);
        // Meanwhile the host is looked up, which starts the engine's network process too.
        if (std::optional<std::string> host = url.host(); host && !host->empty()) {
            webkit_network_session_prefetch_dns(webkit_web_view_get_network_session(webView_->view()), host->c_str());
        }
        return;
    }
    webkit_web_view_load_uri(webView_->view(), url.text().c_str());
}

bool BrowserPage::hasContent() const { return viewAddress(webView_->view()).has_value(); }

void BrowserPage::loadIfNeeded() {
    // A held load has already set isLoading_, so asking again during the wait does not start
    // another.
    if (hasContent() || isLoading()) return;
    // The address to resume at wins over the shortcut's own.
    load(resumeURL_ ? *resumeURL_ : key_.url);
}

void BrowserPage::reload() {
    // The engine has nothing to reload in an empty view, so the first load is started instead.
    if (!hasContent()) {
        loadIfNeeded();
        return;
    }
    webkit_web_view_reload(webView_->view());
}

void BrowserPage::navigate(const URL& url) { load(url); }
void BrowserPage::goBack() { webkit_web_view_go_back(webView_->view()); }
void BrowserPage::goForward() { webkit_web_view_go_forward(webView_->view()); }
// Two things may need stopping: a load held for the rules, which the engine does not know of, and
// one the engine is running. The held one is dropped first so that it cannot start later.
void BrowserPage::stop() {
    if (heldURL_) {
        // The address stays in the field, as a stopped load's does.
        if (lastBlocker_) lastBlocker_->dropHeldLoad(webView_->view());
        heldURL_.reset();
        rulesWait_.disconnect();
        waitsForRules_.set(false);
        isLoading_.set(webkit_web_view_is_loading(webView_->view()));
        progress_.set(0.0);
    }
    webkit_web_view_stop_loading(webView_->view());
}

void BrowserPage::go(WebKitBackForwardListItem* item) {
    if (item) webkit_web_view_go_to_back_forward_list_item(webView_->view(), item);
}

namespace {

// The engine's list as a vector, nearest entry first whichever order the
// engine gives it in.
std::vector<WebKitBackForwardListItem*> nearestFirst(GList* given, WebKitBackForwardListItem* nearest) {
    // Frees the list's cells only; the items stay the engine's, so callers get borrowed pointers.
    g_autoptr(GList) list = given;
    std::vector<WebKitBackForwardListItem*> items;
    for (GList* entry = list; entry; entry = entry->next) {
        items.push_back(WEBKIT_BACK_FORWARD_LIST_ITEM(entry->data));
    }
    // With C nearest, the order A, B, C is turned into C, B, A, while C, B, A stays as it is.
    if (!items.empty() && items.front() != nearest) std::reverse(items.begin(), items.end());
    return items;
}

} // namespace

std::vector<WebKitBackForwardListItem*> BrowserPage::backList() const {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(webView_->view());
    return nearestFirst(webkit_back_forward_list_get_back_list(list), webkit_back_forward_list_get_back_item(list));
}

std::vector<WebKitBackForwardListItem*> BrowserPage::forwardList() const {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(webView_->view());
    return nearestFirst(webkit_back_forward_list_get_forward_list(list),
                        webkit_back_forward_list_get_forward_item(list));
}

// Gives an address worth reopening later, or nothing when it is missing or not one the popover
// supports. The fragment is cut off: "/page#part" becomes "/page", and text without "#" is kept
// whole, as substr() accepts npos as a length.
std::optional<URL> BrowserPage::resumable(const std::optional<URL>& address) {
    if (!address || !URLTarget::supportsPopover(*address)) return std::nullopt;
    const std::string& text = address->text();
    return URL::parse(text.substr(0, text.find('#')));
}

std::optional<URL> BrowserPage::resumableURL() const { return resumable(viewAddress(webView_->view())); }

// Falls back from the title to the host, then to the whole address, which is what about:blank
// shows. The key's address stands in only when the page has none yet.
std::string BrowserPage::tabTitle(const std::string& title, const std::optional<URL>& url, const URL& keyURL) {
    if (!title.empty()) return title;
    const URL& address = url ? *url : keyURL;
    if (address.host() && !address.host()->empty()) return *address.host();
    return address.text();
}

std::string BrowserPage::tabTitle() const { return tabTitle(title(), url(), key_.url); }

// --- Options

void BrowserPage::apply(const ResolvedBrowsing& options, const std::string& safariVersion,
                        PlainAppearance systemAppearance, ContentBlocking* blocker) {
    // These are recorded ahead of the early return below, so they stay current even when the
    // options are unchanged.
    lastSafariVersion_ = safariVersion;
    lastBlocker_ = blocker;
    lastAppearance_ = systemAppearance;
    // The popup comes before the comparison, which looks only at this page's options and would
    // otherwise skip it.
    if (popup()) popup()->apply(options, safariVersion, systemAppearance, blocker);
    if (applied() == options) return;

    std::optional<std::string> agent = effectiveUserAgent(options.userAgent, options.customUserAgent, safariVersion,
                                                          std::chrono::system_clock::now());
    // Has to be compared before customUserAgent_ is overwritten; both the new agent text and the
    // reload below depend on it.
    bool agentChanged = normalizeUserAgent(customUserAgent_) != agent;
    customUserAgent_ = agent;
    webkit_settings_set_user_agent(webView_->settings(), agent ? agent->c_str() : baseUserAgent_.c_str());

    setViewAppearance(options.pageAppearance, systemAppearance);
    webkit_web_view_set_zoom_level(webView_->view(), options.pageZoom);
    bool rulesChanged = blocker && blocker->apply(webView_->view(), options.blocksAds);
    // Must precede updateForcedDark(), which reads the page's appearance through applied().
    applied_.set(options);
    scripts_->updateForcedDark();
    // The document on show was fetched with the old agent and rules, so only a reload brings the
    // new ones in. Zoom and appearance take effect in place, and an empty page has nothing to
    // fetch again.
    if ((agentChanged || rulesChanged) && hasContent()) webkit_web_view_reload(webView_->view());
}

void BrowserPage::reapplyAppearance(PlainAppearance systemAppearance) {
    lastAppearance_ = systemAppearance;
    if (popup()) popup()->reapplyAppearance(systemAppearance);
    if (applied()) setViewAppearance(applied()->pageAppearance, systemAppearance);
}

// A style sheet is needed only when the page's own light or dark differs from the system's. Dark
// on a light system adds the dark sheet; dark on a dark system, or following the system, adds
// none. forcedDark adds none either, as the scripts part handles it.
void BrowserPage::setViewAppearance(PageAppearance asked, PlainAppearance systemAppearance) {
    std::optional<PlainAppearance> wanted;
    if (asked == PageAppearance::light || asked == PageAppearance::dark) {
        PlainAppearance own = plainAppearance(asked, systemAppearance);
        if (own != systemAppearance) wanted = own;
    }
    // Also covers the common case where no sheet is wanted and none is there.
    if (wanted == schemeSheet_) return;
    WebKitUserContentManager* contents = webView_->contents();
    // The old sheet is taken out first so that two never compete. Clearing the pointer keeps the
    // destructor from releasing it a second time.
    if (schemeStyleSheet_) {
        webkit_user_content_manager_remove_style_sheet(contents, schemeStyleSheet_);
        webkit_user_style_sheet_unref(std::exchange(schemeStyleSheet_, nullptr));
    }
    schemeSheet_ = wanted;
    if (!wanted) return;
    std::string text = schemeSheetText(*wanted);
    schemeStyleSheet_ = webkit_user_style_sheet_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    // The page keeps its own reference, because removing this sheet later needs the same object.
    webkit_user_content_manager_add_style_sheet(contents, schemeStyleSheet_);
}

// --- Find

void BrowserPage::showFind() {
    setFinding(true);
    setFindMissed(false);
    // A counter rather than a flag: asking again while the bar is already open is still a change,
    // so the field can take the focus again.
    setFindFocusRequest(findFocusRequest() + 1);
}

void BrowserPage::hideFind() {
    // With the bar closed, the script below must not run, as it would clear a selection the person
    // made.
    if (!isFinding()) return;
    setFinding(false);
    setFindMissed(false);
    // The engine keeps its marks on the matches until told the search ended.
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(webView_->view()));
    runScript("window.getSelection().removeAllRanges()");
}

void BrowserPage::findAnswered(bool missed) {
    // The engine answers its searches in order: an answer while a later
    // search is still out belongs to a query the person has typed past.
    ++findsAnswered_;
    // With three searches asked, the first two answers are dropped and the third sets the result.
    if (findsAnswered_ < findsAsked_) return;
    // Brings the count back if more answers than searches arrive; a surplus would let an outdated
    // answer through after the next search.
    findsAnswered_ = findsAsked_;
    setFindMissed(missed);
}

void BrowserPage::find(bool backwards) {
    // An empty query is not sent to the engine, so it does not raise findsAsked_ and no answer is
    // awaited.
    if (findText().empty()) {
        setFindMissed(false);
        return;
    }
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    // Only found or not matters; counting every match of one letter in a
    // large page takes the engine longer than the person types.
    ++findsAsked_;
    webkit_find_controller_search(webkit_web_view_get_find_controller(webView_->view()), findText().c_str(), options,
                                  findMatchCap);
}

void BrowserPage::findTextEdited() {
    // Takes the miss of the previous text away at once instead of leaving it until the engine
    // answers.
    setFindMissed(false);
    find(false);
}

// --- Printing

void BrowserPage::printPage() {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(webView_->view()));
    // The dialog needs a window as its parent. Leaving here, before beginHold, means that no hold
    // is left open.
    if (!root || !GTK_IS_WINDOW(root)) return;
    GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(webView_->view()));
    if (beginHold) beginHold();
    std::weak_ptr<BrowserPage> weak = weak_from_this();
    // Pairs beginHold with one endHold, however the printing ends. The reset destroys the watcher
    // that is calling this closure, which works because end() has moved the closure out of it; the
    // locked pointer keeps the page alive meanwhile.
    printing_ = std::make_unique<PrintWatcher>(operation.get(), [weak] {
        auto page = weak.lock();
        if (!page) return;
        if (page->endHold) page->endHold();
        page->printing_.reset();
    });
    // The dialog is modal; a cancelled one prints nothing and says nothing.
    if (webkit_print_operation_run_dialog(printing_->operation(), GTK_WINDOW(root)) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        // A cancelled dialog is ended by hand so that the hold is released. The watcher is checked
        // again because it may have ended while the dialog was open.
        if (printing_) printing_->end();
    }
}

// --- End

void BrowserPage::tearDown() {
    // The popup is unlinked before its own teardown, so this page no longer points to it while it
    // closes.
    if (std::shared_ptr<BrowserPage> child = popup()) {
        setPopup(nullptr);
        child->tearDown();
    }
    downloads_->end();
    webView_->onMenu = nullptr;
    scripts_->end();
    // Done before stop(), so the signals of the stopped load no longer reach the page. The list is
    // emptied so that the destructor does not disconnect the same handlers again.
    for (auto& [object, handler] : observations_) g_signal_handler_disconnect(object, handler);
    observations_.clear();
    navigation_->stop();
    questions_->stop();
    stop();
    questions_->end();
    detachViewFromParent(GTK_WIDGET(webView_->view()));
    // Set last: until here the parts' "ended" question answers no and pageOf() still finds the
    // page.
    tornDown_ = true;
}

} // namespace vellquin

