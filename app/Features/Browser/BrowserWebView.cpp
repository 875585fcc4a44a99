/*
 * Ties a web view's context menu signal to onMenu for as long as this object lives.
 */
#include "Features/Browser/BrowserWebView.hpp"

namespace vellquin {

BrowserWebView::BrowserWebView(WebKitWebView* view) : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(view))) {
    menuHandler_ = g_signal_connect(
        view_.get(), "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit, gpointer self) -> gboolean {
            auto& webView = *static_cast<BrowserWebView*>(self);
            if (webView.onMenu) webView.onMenu(menu, hit);
            return FALSE;
        }),
        this);
}

BrowserWebView::~BrowserWebView() {
    // The handler holds a bare pointer to this object, and the view may live on through other
    // references.
    g_signal_handler_disconnect(view_.get(), menuHandler_);
}

Gtk::Widget& BrowserWebView::widget() { return *Glib::wrap(GTK_WIDGET(view_.get())); }

} // namespace vellquin
