#pragma once
// How pages and the web view factory reach the content blocker: install or
// remove the ad and tracker rules in one web view. Pages hold it as an
// optional pointer (nullptr: no blocker). Main thread only.

#include <webkit/webkit.h>

namespace vellquin {

class ContentBlocking {
public:
    virtual ~ContentBlocking() = default;
    // True when the web view's content rules changed.
    virtual bool apply(WebKitWebView* webView, bool enabled) = 0;
};

} // namespace vellquin
