#pragma once
// The web view every page shows, with what belongs to it alone: its own
// settings and user content manager (so one page's scripts, handlers and
// style sheets never reach another), and the hook that lets its page edit
// the context menu just before it opens (the view's "context-menu" signal).
// Holds its own reference to the view, so the view outlives a window that
// drops it. Main thread only.

#include "Platform/GObjectPtr.hpp"

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include <functional>

namespace vellquin {

class BrowserWebView {
public:
    // Takes a reference to a view that already has its settings and its
    // user content manager.
    explicit BrowserWebView(WebKitWebView* view);
    ~BrowserWebView();
    BrowserWebView(const BrowserWebView&) = delete;
    BrowserWebView& operator=(const BrowserWebView&) = delete;

    WebKitWebView* view() const { return view_.get(); }
    WebKitUserContentManager* contents() const { return webkit_web_view_get_user_content_manager(view_.get()); }
    WebKitSettings* settings() const { return webkit_web_view_get_settings(view_.get()); }
    WebKitNetworkSession* session() const { return webkit_web_view_get_network_session(view_.get()); }
    // The view as a gtkmm widget, to put into a window.
    Gtk::Widget& widget();

    // Called with the menu about to open, after the view has filled it;
    // whatever rows it leaves open. Empty: the view's own rows.
    std::function<void(WebKitContextMenu*, WebKitHitTestResult*)> onMenu;

private:
    GObjectPtr<WebKitWebView> view_;
    gulong menuHandler_ = 0;
};

} // namespace vellquin
