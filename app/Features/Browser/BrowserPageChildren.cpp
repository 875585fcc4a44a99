// Child pages: popups a page's scripts and links ask for, and tabs the
// person opens. The pages of one shortcut form a chain, each holding the
// next strongly and the one before weakly.
#include "Features/Browser/BrowserPage.hpp"

#include "Features/Browser/WebViewFactory.hpp"
#include "Platform/Log.hpp"

namespace vellquin {

WebKitWebView* BrowserPage::openPopup(WebKitWebView* related, const PageNavigationPolicy::Port::Popup& popup) {
    if (std::shared_ptr<BrowserPage> child = this->popup()) return child->openPopup(related, popup);
    // The engine gives the window features only when the new view is
    // ready to show; the size is read then.
    std::shared_ptr<BrowserPage> child = makeChild(related, std::nullopt);
    child->asked_ = popup;
    Log::browser().info("popup opened");
    return child->webView().view();
}

std::shared_ptr<BrowserPage> BrowserPage::makeChild(WebKitWebView* related, std::optional<ContentSize> requestedSize) {
    WebViewFactory::Configuration configuration;
    configuration.relatedView = related;
    std::unique_ptr<BrowserWebView> view =
        WebViewFactory::make(configuration, lastBlocker_, applied() ? applied()->blocksAds : false);
    // The same agent text as this page before any option changes it.
    webkit_settings_set_user_agent(view->settings(), baseUserAgent_.c_str());
    std::shared_ptr<BrowserPage> child = make(executor_, shortcutID_, key_, std::move(view), std::nullopt, true, requestedSize);
    child->setOpener(shared_from_this());
    child->beginHold = beginHold;
    child->endHold = endHold;
    child->asksWhereToSaveDownloads = asksWhereToSaveDownloads;
    child->siteTrust = siteTrust;
    child->downloadNames = downloadNames;
    child->workspace = workspace;
    child->opensTabs = opensTabs;
    if (applied()) child->apply(*applied(), lastSafariVersion_, lastAppearance_, lastBlocker_);
    setPopup(child);
    return child;
}

std::shared_ptr<BrowserPage> BrowserPage::openTab(const std::optional<URL>& url) {
    if (std::shared_ptr<BrowserPage> child = popup()) return child->openTab(url);
    std::shared_ptr<BrowserPage> child = makeChild(webView_->view(), std::nullopt);
    child->readyToShow_.set(true);
    child->load(url ? *url : key_.url);
    return child;
}

void BrowserPage::windowPropertiesArrived() {
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(webView_->view());
    GdkRectangle geometry{0, 0, 0, 0};
    // The engine gives every popup a geometry: the opener's window, with
    // the sides the script named and at least 100 points each; a link's
    // popup, which has no opener to measure, gets 100 by 100.
    if (properties) webkit_window_properties_get_geometry(properties, &geometry);
    bool sized = !asked_.byLink && geometry.width > 0 && geometry.height > 0;
    std::shared_ptr<BrowserPage> openerPage = opener();
    GtkWidget* openerWindow = openerPage ? GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(openerPage->webView().view())))
                                         : nullptr;
    // The opener's window, or with none the engine's floor, is no size.
    const int unsizedWidth = openerWindow ? gtk_widget_get_width(openerWindow) : 100;
    const int unsizedHeight = openerWindow ? gtk_widget_get_height(openerWindow) : 100;
    if (geometry.width == unsizedWidth && geometry.height == unsizedHeight) sized = false;
    if (sized) {
        requestedSize_ = ContentSize{static_cast<double>(geometry.width), static_cast<double>(geometry.height)};
    } else if (asked_.handOffUnlessSized && openerPage) {
        // Asked for no size after all: the browser option's, and the
        // person's one new page.
        const URL address = *asked_.handOffUnlessSized;
        asked_.handOffUnlessSized.reset();
        navigation_->handOff(address, true);
        closePopup();
        return;
    }
    readyToShow_.set(true);
}

void BrowserPage::closePopup() {
    if (isPopup_) {
        if (std::shared_ptr<BrowserPage> page = opener()) page->dismissPopup();
        return;
    }
    if (std::shared_ptr<BrowserPage> child = popup()) child->closePopup();
}

void BrowserPage::dismissPopup() {
    std::shared_ptr<BrowserPage> child = popup();
    if (!child) return;
    setPopup(nullptr);
    child->tearDown();
}

std::shared_ptr<BrowserPage> BrowserPage::frontmost() {
    if (std::shared_ptr<BrowserPage> child = popup()) return child->frontmost();
    return shared_from_this();
}

std::vector<std::shared_ptr<BrowserPage>> BrowserPage::chain() {
    std::vector<std::shared_ptr<BrowserPage>> pages;
    for (std::shared_ptr<BrowserPage> page = shared_from_this(); page; page = page->popup()) pages.push_back(page);
    return pages;
}

NewWindowLinks BrowserPage::newWindowLinks() const {
    if (applied()) return applied()->newWindowLinks;
    if (std::shared_ptr<BrowserPage> page = opener()) return page->newWindowLinks();
    return NewWindowLinks::thisPage;
}

} // namespace vellquin
