#include "Features/Browser/BrowserPage.hpp"

#include "Features/Browser/ContentBlocking.hpp"
#include "Library/BrowserAgent.hpp"
#include "Library/URLTarget.hpp"
#include "Support/Hashing.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vellquin {

namespace {

std::optional<URL> viewAddress(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !*uri) return std::nullopt;
    return URL::parse(uri);
}

// Takes a view out of whatever holds it.
void detachViewFromParent(GtkWidget* widget) {
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent) return;
    if (GTK_IS_WINDOW(parent)) {
        gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    } else if (GTK_IS_BOX(parent)) {
        gtk_box_remove(GTK_BOX(parent), widget);
    } else if (GTK_IS_STACK(parent)) {
        gtk_stack_remove(GTK_STACK(parent), widget);
    } else if (GTK_IS_OVERLAY(parent)) {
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
    auto end = +[](WebKitPrintOperation*, gpointer self) { static_cast<PrintWatcher*>(self)->end(); };
    finishedHandler_ = g_signal_connect(operation_, "finished", G_CALLBACK(end), this);
    failedHandler_ = g_signal_connect_swapped(
        operation_, "failed", G_CALLBACK(+[](gpointer self) { static_cast<PrintWatcher*>(self)->end(); }), this);
}

BrowserPage::PrintWatcher::~PrintWatcher() {
    g_signal_handler_disconnect(operation_, finishedHandler_);
    g_signal_handler_disconnect(operation_, failedHandler_);
    g_object_unref(operation_);
}

void BrowserPage::PrintWatcher::end() {
    // Taken out first: the callback may destroy this watcher.
    std::function<void()> finished = std::exchange(finished_, nullptr);
    if (finished) finished();
}

// --- Making

BrowserPage::BrowserPage(ID<Shortcut> shortcutID, Key key, std::unique_ptr<BrowserWebView> webView,
                         std::optional<URL> resumeURL, bool isPopup, std::optional<ContentSize> requestedSize)
    : shortcutID_(shortcutID),
      key_(std::move(key)),
      webView_(std::move(webView)),
      isPopup_(isPopup),
      requestedSize_(requestedSize),
      resumeURL_(std::move(resumeURL)),
      scripts_(Gio::Cancellable::create()) {
    const char* agent = webkit_settings_get_user_agent(webView_->settings());
    baseUserAgent_ = agent ? agent : "";
}

std::shared_ptr<BrowserPage> BrowserPage::make(ID<Shortcut> shortcutID, Key key,
                                               std::unique_ptr<BrowserWebView> webView,
                                               std::optional<URL> resumeURL, bool isPopup,
                                               std::optional<ContentSize> requestedSize) {
    std::shared_ptr<BrowserPage> page(
        new BrowserPage(shortcutID, std::move(key), std::move(webView), std::move(resumeURL), isPopup, requestedSize));
    page->relay_.page = page;
    page->installPageScript();
    std::weak_ptr<BrowserPage> weak = page;
    page->webView_->onMenu = [weak](WebKitContextMenu* menu, WebKitHitTestResult* hit) {
        if (auto owner = weak.lock()) owner->addRows(menu, hit);
    };
    page->observe();
    page->answerNavigation();
    page->connectQuestions();
    return page;
}

BrowserPage::~BrowserPage() {
    scripts_->cancel();
    themeProbe_.disconnect();
    for (auto& [object, handler] : observations_) g_signal_handler_disconnect(object, handler);
    observations_.clear();
    if (schemeStyleSheet_) webkit_user_style_sheet_unref(schemeStyleSheet_);
}

void BrowserPage::setOpener(const std::shared_ptr<BrowserPage>& page) {
    if (opener_.lock() == page) return;
    opener_ = page;
    openerChanged_.emit();
}

// --- Observing the view

void BrowserPage::observe() {
    WebKitWebView* view = webView_->view();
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
    // A finished load is a new document: it gets the dark style again when
    // the decision calls for it, and its body colour is looked at.
    observations_.emplace_back(
        G_OBJECT(view), g_signal_connect(view, "load-changed",
                                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                                             if (event != WEBKIT_LOAD_FINISHED) return;
                                             auto* page = static_cast<BrowserPage*>(self);
                                             page->forgetInvertedStyle();
                                             page->updateForcedDark();
                                             page->probeBodyColor();
                                         }),
                                         this));
    readURL();
    readTitle();
    readHistory();
    readLoading();
    readProgress();
    readThemeColor();
}

void BrowserPage::readURL() { url_.set(viewAddress(webView_->view())); }

void BrowserPage::readTitle() {
    const char* title = webkit_web_view_get_title(webView_->view());
    title_.set(title ? title : "");
}

void BrowserPage::readHistory() {
    canGoBack_.set(webkit_web_view_can_go_back(webView_->view()));
    canGoForward_.set(webkit_web_view_can_go_forward(webView_->view()));
}

void BrowserPage::readLoading() {
    isLoading_.set(webkit_web_view_is_loading(webView_->view()));
    // The history changes with a navigation, which the list may report
    // before the view's own state follows.
    readHistory();
}

void BrowserPage::readProgress() { progress_.set(webkit_web_view_get_estimated_load_progress(webView_->view())); }

void BrowserPage::readThemeColor() {
    GdkRGBA rgba;
    if (!webkit_web_view_get_theme_color(webView_->view(), &rgba)) return;
    // An unset theme colour reads as fully transparent black.
    if (rgba.alpha == 0) return;
    setTheme(CSSColor(rgba.red, rgba.green, rgba.blue, rgba.alpha));
}

// --- Loading and navigation

void BrowserPage::load(const URL& url) { webkit_web_view_load_uri(webView_->view(), url.text().c_str()); }

bool BrowserPage::hasContent() const { return viewAddress(webView_->view()).has_value(); }

void BrowserPage::loadIfNeeded() {
    if (hasContent() || isLoading()) return;
    load(resumeURL_ ? *resumeURL_ : key_.url);
}

void BrowserPage::reload() {
    if (!hasContent()) {
        loadIfNeeded();
        return;
    }
    webkit_web_view_reload(webView_->view());
}

void BrowserPage::navigate(const URL& url) { load(url); }
void BrowserPage::goBack() { webkit_web_view_go_back(webView_->view()); }
void BrowserPage::goForward() { webkit_web_view_go_forward(webView_->view()); }
void BrowserPage::stop() { webkit_web_view_stop_loading(webView_->view()); }

void BrowserPage::go(WebKitBackForwardListItem* item) {
    if (item) webkit_web_view_go_to_back_forward_list_item(webView_->view(), item);
}

namespace {

// The engine's list as a vector, nearest entry first whichever order the
// engine gives it in.
std::vector<WebKitBackForwardListItem*> nearestFirst(GList* list, WebKitBackForwardListItem* nearest) {
    std::vector<WebKitBackForwardListItem*> items;
    for (GList* entry = list; entry; entry = entry->next) {
        items.push_back(WEBKIT_BACK_FORWARD_LIST_ITEM(entry->data));
    }
    g_list_free(list);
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

std::optional<URL> BrowserPage::resumable(const std::optional<URL>& address) {
    if (!address || !URLTarget::supportsPopover(*address)) return std::nullopt;
    const std::string& text = address->text();
    return URL::parse(text.substr(0, text.find('#')));
}

std::optional<URL> BrowserPage::resumableURL() const { return resumable(viewAddress(webView_->view())); }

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
    lastSafariVersion_ = safariVersion;
    lastBlocker_ = blocker;
    lastAppearance_ = systemAppearance;
    if (popup()) popup()->apply(options, safariVersion, systemAppearance, blocker);
    if (applied() == options) return;

    std::optional<std::string> agent = effectiveUserAgent(options.userAgent, options.customUserAgent, safariVersion,
                                                          std::chrono::system_clock::now());
    bool agentChanged = normalizeUserAgent(customUserAgent_) != agent;
    customUserAgent_ = agent;
    webkit_settings_set_user_agent(webView_->settings(), agent ? agent->c_str() : baseUserAgent_.c_str());

    setViewAppearance(options.pageAppearance, systemAppearance);
    webkit_web_view_set_zoom_level(webView_->view(), options.pageZoom);
    bool rulesChanged = blocker && blocker->apply(webView_->view(), options.blocksAds);
    applied_.set(options);
    updateForcedDark();
    if ((agentChanged || rulesChanged) && hasContent()) webkit_web_view_reload(webView_->view());
}

void BrowserPage::reapplyAppearance(PlainAppearance systemAppearance) {
    lastAppearance_ = systemAppearance;
    if (popup()) popup()->reapplyAppearance(systemAppearance);
    if (applied()) setViewAppearance(applied()->pageAppearance, systemAppearance);
}

void BrowserPage::setViewAppearance(PageAppearance asked, PlainAppearance systemAppearance) {
    std::optional<PlainAppearance> wanted;
    if (asked == PageAppearance::light || asked == PageAppearance::dark) {
        PlainAppearance own = plainAppearance(asked, systemAppearance);
        if (own != systemAppearance) wanted = own;
    }
    if (wanted == schemeSheet_) return;
    WebKitUserContentManager* contents = webView_->contents();
    if (schemeStyleSheet_) {
        webkit_user_content_manager_remove_style_sheet(contents, schemeStyleSheet_);
        webkit_user_style_sheet_unref(std::exchange(schemeStyleSheet_, nullptr));
    }
    schemeSheet_ = wanted;
    if (!wanted) return;
    std::string text = schemeSheetText(*wanted);
    schemeStyleSheet_ = webkit_user_style_sheet_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(contents, schemeStyleSheet_);
}

// --- Dialogs

void BrowserPage::ask(BrowserDialog::Kind kind, std::string message, std::optional<std::string> detail,
                      BrowserDialog::Finish then) {
    if (dialog()) dialog()->cancel();
    std::weak_ptr<BrowserPage> weak = weak_from_this();
    auto finish = [weak, then = std::move(then)](bool accepted, std::optional<std::string> text,
                                                 std::optional<std::string> secondary) {
        if (auto page = weak.lock()) page->setDialog(nullptr);
        if (then) then(accepted, std::move(text), std::move(secondary));
    };
    setDialog(std::make_shared<BrowserDialog>(std::move(kind), std::move(message), std::move(detail), finish));
}

// --- Printing

void BrowserPage::printPage() {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(webView_->view()));
    if (!root || !GTK_IS_WINDOW(root)) return;
    WebKitPrintOperation* operation = webkit_print_operation_new(webView_->view());
    if (beginHold) beginHold();
    std::weak_ptr<BrowserPage> weak = weak_from_this();
    printing_ = std::make_unique<PrintWatcher>(operation, [weak] {
        auto page = weak.lock();
        if (!page) return;
        if (page->endHold) page->endHold();
        page->printing_.reset();
    });
    g_object_unref(operation);
    // The dialog is modal; a cancelled one prints nothing and says nothing.
    if (webkit_print_operation_run_dialog(printing_->operation(), GTK_WINDOW(root)) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        if (printing_) printing_->end();
    }
}

// --- End

void BrowserPage::tearDown() {
    if (std::shared_ptr<BrowserPage> child = popup()) {
        setPopup(nullptr);
        child->tearDown();
    }
    for (const auto& download : downloads()) {
        if (download->isRunning()) download->cancel();
    }
    setDownloads({});
    inFlight_.clear();
    relay_.remove();
    webView_->onMenu = nullptr;
    themeProbe_.disconnect();
    ++probeGeneration_;
    for (auto& [object, handler] : observations_) g_signal_handler_disconnect(object, handler);
    observations_.clear();
    scripts_->cancel();
    stop();
    if (std::shared_ptr<BrowserDialog> pending = dialog()) {
        pending->cancel();
        setDialog(nullptr);
    }
    detachViewFromParent(GTK_WIDGET(webView_->view()));
    tornDown_ = true;
}

} // namespace vellquin

std::size_t std::hash<vellquin::BrowserPage::Key>::operator()(const vellquin::BrowserPage::Key& key) const noexcept {
    std::size_t seed = std::hash<vellquin::URL>{}(key.url);
    vellquin::hashField(seed, key.sessionID);
    vellquin::hashField(seed, key.isPrivate);
    return seed;
}
