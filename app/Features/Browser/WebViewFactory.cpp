#include "Features/Browser/WebViewFactory.hpp"

#include "Features/Browser/ContentBlocking.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Support/SafariUserAgent.hpp"

namespace vellquin::WebViewFactory {

namespace {

// The whole text: the engine's own carries a version tail of its own, and
// an application name appended to it would make a second.
void setAgent(WebKitSettings* settings, const std::string& applicationName) {
    const std::string agent = SafariUserAgent::linuxAgent(applicationName, SafariUserAgent::machine());
    webkit_settings_set_user_agent(settings, agent.c_str());
}

} // namespace

std::unique_ptr<BrowserWebView> make(WebKitNetworkSession* session, const std::string& applicationName,
                                     ContentBlocking* blocker, bool blocksAds) {
    return make(Configuration{session, applicationName, nullptr}, blocker, blocksAds);
}

std::unique_ptr<BrowserWebView> make(const Configuration& configuration, ContentBlocking* blocker, bool blocksAds) {
    GObjectPtr<WebKitSettings> ownedSettings(webkit_settings_new());
    WebKitSettings* settings = ownedSettings.get();
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    setAgent(settings, configuration.applicationName);
    GObjectPtr<WebKitUserContentManager> ownedContents(webkit_user_content_manager_new());
    WebKitUserContentManager* contents = ownedContents.get();

    GObject* object;
    if (configuration.relatedView) {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", configuration.relatedView, "settings",
                                       settings, "user-content-manager", contents, nullptr));
    } else {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", configuration.session, "settings",
                                       settings, "user-content-manager", contents, nullptr));
    }
    auto webView = std::make_unique<BrowserWebView>(WEBKIT_WEB_VIEW(object));

    // Swipes go back and forward only while the view is on screen: the
    // engine snapshots the page for a swipe on every navigation, and a
    // view that is not shown has nothing to snapshot and takes the whole
    // program down.
    auto followMapping = +[](GtkWidget* widget, gpointer on) {
        webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)),
                                                                    GPOINTER_TO_INT(on));
    };
    g_signal_connect(webView->view(), "map", G_CALLBACK(followMapping), GINT_TO_POINTER(TRUE));
    g_signal_connect(webView->view(), "unmap", G_CALLBACK(followMapping), GINT_TO_POINTER(FALSE));

    // Opaque: with a clear background the engine draws each frame over
    // the last without clearing it, so a page that sets no background of
    // its own shows the earlier page through its text, smeared by
    // scrolling. The engine paints the dark scheme's own canvas over it
    // for a dark page.
    GdkRGBA white{1, 1, 1, 1};
    webkit_web_view_set_background_color(webView->view(), &white);
    if (blocker) blocker->apply(webView->view(), blocksAds);
    return webView;
}

} // namespace vellquin::WebViewFactory
