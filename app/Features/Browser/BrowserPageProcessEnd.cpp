// A page whose web process ended (crashed, killed, refused by its sandbox)
// would stay blank for good: it shows a notice with Reload instead. The
// notice is the view's stand-in content for the page's own address, so the
// Reload link and the app's reload both load the page in a new process.
#include "Features/Browser/BrowserPage.hpp"

#include "Platform/Log.hpp"
#include "Support/PlainText.hpp"

#include <algorithm>
#include <chrono>
#include <string>

namespace vellquin {

namespace {

// Longer than a web process takes to start and show the notice.
constexpr auto noticeRetryPause = std::chrono::seconds(5);

const char* endedSentence(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "The process showing this page stopped unexpectedly.";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "This page used too much memory and was stopped.";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        break;
    }
    return "This page was stopped.";
}

const char* reasonWord(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        break;
    }
    return "was ended";
}

std::string noticePage(const std::string& address, WebKitWebProcessTerminationReason reason) {
    const std::string shown = PlainText::forMarkup(address);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" content=\"light dark\">"
           "<title>Page stopped</title><style>"
           "body{font:15px system-ui,sans-serif;margin:0;display:flex;min-height:100vh;align-items:center;"
           "justify-content:center}main{max-width:28em;padding:24px;text-align:center}"
           "h1{font-size:17px;margin:0 0 8px}p{margin:0 0 16px;opacity:.75;overflow-wrap:anywhere}"
           "a#reload{display:inline-block;padding:6px 18px;border-radius:6px;background:#3584e4;color:#fff;"
           "text-decoration:none}</style></head><body><main><h1>" +
           std::string(endedSentence(reason)) + "</h1><p>" + shown + "</p><a id=\"reload\" href=\"" + shown +
           "\">Reload</a></main></body></html>";
}

} // namespace

void BrowserPage::webProcessEnded(WebKitWebProcessTerminationReason reason) {
    WebKitWebView* view = webView_->view();
    const char* uri = webkit_web_view_get_uri(view);
    std::string address = uri && *uri ? uri : (resumeURL_ ? *resumeURL_ : key_.url).text();
    Log::browser().error("the web process of " + address + " " + reasonWord(reason));
    const Clock::time_point now = executor_.now();
    if (endNoticeShown_ && now - *endNoticeShown_ < noticeRetryPause) {
        Log::browser().error("the web process of " + address + " ended again at once; not starting it again");
        return;
    }
    endNoticeShown_ = now;
    relaunched_ = true;
    webkit_web_view_load_alternate_html(view, noticePage(address, reason).c_str(), address.c_str(), nullptr);
}

void BrowserPage::resizeForNewProcess() {
    GtkWidget* view = GTK_WIDGET(webView_->view());
    // A point off its bottom now; given back once a frame has laid it out
    // so, on the frame after.
    gtk_widget_set_margin_bottom(view, gtk_widget_get_margin_bottom(view) + 1);
    gtk_widget_add_tick_callback(
        view,
        +[](GtkWidget* widget, GdkFrameClock*, gpointer frames) -> gboolean {
            if (++*static_cast<int*>(frames) < 2) return G_SOURCE_CONTINUE;
            gtk_widget_set_margin_bottom(widget, std::max(0, gtk_widget_get_margin_bottom(widget) - 1));
            return G_SOURCE_REMOVE;
        },
        new int(0), +[](gpointer frames) { delete static_cast<int*>(frames); });
}

} // namespace vellquin
