/*
 * Serves HTML strings from memory over HTTP and tells when a BrowserPage has drawn. A bench stores
 * bodies by path, loads the matching address and then waits. The wait runs the main context, on
 * which the server also answers, so a request is served while the wait spins.
 */
#pragma once
// What the benchmarks of web pages share: fixed HTML pages on a loopback
// server, and waiting until a page has been seen drawn.

#include "Features/Browser/BrowserPage.hpp"

#include "BenchLoop.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace vellquin::bench {

// Fixed HTML pages on 127.0.0.1, answered on the main context.
class PageServer {
public:
    PageServer() : server_(soup_server_new(nullptr, nullptr)) {
        // The null path makes this the handler for every path, so handle() alone decides between a
        // page and a 404.
        soup_server_add_handler(server_, nullptr, &PageServer::handle, this, nullptr);
        // Port 0 lets the system pick a free port, so runs side by side don't collide; the chosen
        // one is read back from the server's URIs.
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) std::abort();
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~PageServer() { g_object_unref(server_); }
    // The handler was given this object's address, and a copy would also drop the one reference to
    // server_ a second time.
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    void answer(const std::string& path, std::string body) { pages_[path] = std::move(body); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
        auto& server = *static_cast<PageServer*>(self);
        auto page = server.pages_.find(path);
        if (page == server.pages_.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        soup_server_message_set_status(message, 200, nullptr);
        // Copied, so a later answer() may replace the body while the response is still being sent.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page->second.data(),
                                         page->second.size());
    }

    SoupServer* server_;
    int port_ = 0;
    std::map<std::string, std::string> pages_;
};

// The load has finished and the page has drawn two frames since.
inline bool waitForFirstFrames(BrowserPage& page) {
    // Each of the two waits has its own 30 seconds, so the call may take about a minute before it
    // returns false.
    if (!spinUntil([&] { return page.hasContent() && !page.isLoading(); }, std::chrono::seconds(30))) return false;
    bool drawn = false;
    // A frame callback runs before its frame is painted, so the second one shows that the frame of
    // the first has gone by.
    const char* script = "new Promise(function (done) { requestAnimationFrame(function () { "
                         "requestAnimationFrame(function () { done(true) }) }) })";
    webkit_web_view_call_async_javascript_function(
        page.webView().view(), script, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer flag) {
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value) g_object_unref(value);
            *static_cast<bool*>(flag) = true;
        },
        &drawn);
    return spinUntil([&] { return drawn; }, std::chrono::seconds(30));
}

} // namespace vellquin::bench
