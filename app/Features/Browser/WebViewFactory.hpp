#pragma once
// Builds every page's web view: a view of its own settings and user content
// manager in the given network session (an account's, the default one's, or
// a private page's ephemeral one), full screen allowed, media allowed to
// play without a gesture, the agent text ending in the application name, and
// no background of its own. Main thread only.

#include "Features/Browser/BrowserWebView.hpp"

#include <memory>
#include <string>

namespace vellquin {

class ContentBlocking;

namespace WebViewFactory {

// What a view is made of. A child page's view names the view that opened
// it, whose web process it shares.
struct Configuration {
    WebKitNetworkSession* session = nullptr;
    // The tail of the app's agent text ("Version/17.0 Safari/605.1.15",
    // SafariUserAgent::linuxAgent).
    std::string applicationName;
    WebKitWebView* relatedView = nullptr;
};

std::unique_ptr<BrowserWebView> make(WebKitNetworkSession* session, const std::string& applicationName,
                                     ContentBlocking* blocker, bool blocksAds);
std::unique_ptr<BrowserWebView> make(const Configuration& configuration, ContentBlocking* blocker, bool blocksAds);

} // namespace WebViewFactory
} // namespace vellquin
