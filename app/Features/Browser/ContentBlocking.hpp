#pragma once
// How pages and the web view factory reach the content blocker: install or
// remove the ad and tracker rules in one web view. Pages hold it as an
// optional pointer (nullptr: no blocker). Main thread only.

#include "Support/Observable.hpp"

#include <webkit/webkit.h>

#include <string>

namespace vellquin {

class ContentBlocking {
public:
    virtual ~ContentBlocking() = default;
    // True when the web view's content rules changed.
    virtual bool apply(WebKitWebView* webView, bool enabled) = 0;
    // Whether the view's load of `uri` is held until its rules are in
    // place: a view that waits for rules on their way never loads a page
    // without them.
    // A held load is made once they are (or without them once they have
    // failed, or once the view no longer wants them); a later hold for
    // the same view replaces it.
    virtual bool holdLoad(WebKitWebView* webView, const std::string& uri) = 0;
    // Whether a load of the view is held now; false again once it is made.
    virtual bool holdsLoad(WebKitWebView* webView) const = 0;
    // Forgets the view's held load, which is then never made (the page
    // stopped it).
    virtual void dropHeldLoad(WebKitWebView* webView) = 0;

    // How the preparation that held loads wait for goes, told about once a
    // second while the rules compile: how far (an estimate that moves only
    // while the compile works), the seconds so far, and whether the
    // compile works or waits for something.
    struct Wait {
        bool compiling = false;
        double fraction = 0;
        int seconds = 0;
        bool quiet = false;
        friend bool operator==(const Wait&, const Wait&) = default;
    };
    Observable<Wait>& wait() { return wait_; }

protected:
    Observable<Wait> wait_;
};

} // namespace vellquin
