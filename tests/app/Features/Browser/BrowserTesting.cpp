#include "BrowserTesting.hpp"

#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

namespace vellquin::testing {

void startWebViews() {
    static bool started = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellquin-browser-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::filesystem::path root(pattern);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            std::filesystem::path folder = root / name;
            std::filesystem::create_directories(folder);
            ::setenv(name, folder.c_str(), 1);
        }
        ::setenv("GDK_BACKEND", "x11", 1);
        // GTK's own test backend keeps every name without an accessibility bus.
        ::setenv("GTK_A11Y", "test", 1);
        gtk_init();
        Gtk::init_gtkmm_internals();
        // The engine ends its network process when no session is left, and a
        // web process it keeps for reuse can stay tied to the ended one: the
        // next page's loads fail and its cookies never reach the store. The
        // app keeps its sessions for its life; the test program keeps this
        // one, so cases that replace the browser module do not end the engine.
        static WebKitNetworkSession* engine = webkit_network_session_new_ephemeral();
        (void)engine;
        return true;
    }();
    (void)started;
}

LoopbackServer::Answer htmlPage(std::string body) {
    LoopbackServer::Answer answer;
    answer.type = "text/html";
    answer.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>" + std::move(body) + "</html>";
    return answer;
}

std::optional<std::string> runInPage(WebKitWebView* view, const std::string& script) {
    struct Result {
        bool done = false;
        std::optional<std::string> text;
    } result;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* async, gpointer data) {
            auto& result = *static_cast<Result*>(data);
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
            if (value && !jsc_value_is_null(value) && !jsc_value_is_undefined(value)) {
                char* text = jsc_value_to_string(value);
                result.text = text;
                g_free(text);
            }
            if (value) g_object_unref(value);
            result.done = true;
        },
        &result);
    spinUntil([&] { return result.done; });
    return result.text;
}

bool loadFinishes(BrowserPage& page, const std::function<void()>& action) {
    bool finished = false;
    gulong handler = g_signal_connect(page.webView().view(), "load-changed",
                                      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                      }),
                                      &finished);
    action();
    bool loaded = spinUntil([&] { return finished; }, std::chrono::seconds(20));
    g_signal_handler_disconnect(page.webView().view(), handler);
    return loaded;
}

bool loadAndWait(BrowserPage& page) {
    return loadFinishes(page, [&] { page.loadIfNeeded(); });
}

bool drawToPNG(GtkWidget* native, const std::string& path) {
    const int width = gtk_widget_get_width(native);
    const int height = gtk_widget_get_height(native);
    GskRenderer* renderer = GTK_IS_NATIVE(native) ? gtk_native_get_renderer(GTK_NATIVE(native)) : nullptr;
    if (!renderer || width <= 0 || height <= 0) return false;
    GdkPaintable* paintable = gtk_widget_paintable_new(native);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    bool saved = false;
    if (node) {
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
        saved = gdk_texture_save_to_png(texture, path.c_str());
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    return saved;
}

} // namespace vellquin::testing
