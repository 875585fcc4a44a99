// The browser chrome while a loopback page loads: a page view (chrome above
// a real web view) in a window, navigating to a page whose images arrive
// one by one and whose script changes its title twenty times, so the load
// bar, the reload button and the tab title follow progress and title
// updates. Measured per load: the window's frames, and each frame's time in
// this process from the frame clock's "before-paint" to its "after-paint"
// (update, layout and drawing of the chrome around the engine's own
// drawing), as p50_us and p99_us. Beside it, as its anchor, the same loads
// with the web view alone in the window (argument 0).
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_browser_chrome
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchLoop.hpp"
#include "BenchFolder.hpp"
#include "Percentiles.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

// The page and its images on 127.0.0.1, answered on the main context.
class ChromeBenchServer {
public:
    ChromeBenchServer() : server_(soup_server_new(nullptr, nullptr)) {
        soup_server_add_handler(server_, nullptr, &ChromeBenchServer::handle, this, nullptr);
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) std::abort();
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~ChromeBenchServer() { g_object_unref(server_); }
    ChromeBenchServer(const ChromeBenchServer&) = delete;
    ChromeBenchServer& operator=(const ChromeBenchServer&) = delete;

    std::string url(const std::string& path) const {
        std::string text = "http://127.0.0.1:";
        text += std::to_string(port_);
        text += path;
        return text;
    }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
        std::string_view asked(path);
        soup_server_message_set_status(message, 200, nullptr);
        if (asked.starts_with("/image")) {
            // A 1 × 1 grey GIF.
            static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                                0x00, 0x00, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                                                0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01,
                                                0x00, 0x3b};
            soup_server_message_set_response(message, "image/gif", SOUP_MEMORY_STATIC,
                                             reinterpret_cast<const char*>(gif), sizeof gif);
            return;
        }
        std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Loading</title></head><body>"
                           "<h1>A page that loads</h1>";
        for (int image = 0; image < 40; ++image) {
            page += "<img width=\"16\" height=\"16\" src=\"/image-";
            page += std::to_string(image);
            page += "?";
            page += asked;
            page += "\">";
        }
        page += "<script>var n = 0; (function step() { document.title = 'Title ' + (++n);"
                " if (n < 20) setTimeout(step, 5); })();</script></body></html>";
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(), page.size());
    }

    SoupServer* server_;
    int port_ = 0;
};

// Frame times of one window, in microseconds, while recording.
struct FrameTimes {
    bool recording = false;
    gint64 started = 0;
    std::vector<double> micros;

    static void beforePaint(GdkFrameClock*, gpointer self) {
        auto& times = *static_cast<FrameTimes*>(self);
        times.started = g_get_monotonic_time();
    }
    static void afterPaint(GdkFrameClock*, gpointer self) {
        auto& times = *static_cast<FrameTimes*>(self);
        if (times.recording && times.started != 0) times.micros.push_back(double(g_get_monotonic_time() - times.started));
        times.started = 0;
    }
};

void BM_ChromeFramesWhileLoading(benchmark::State& state) {
    gtk_init();
    Gtk::init_gtkmm_internals();
    AppStyle::load();
    bench::Folder folder;
    ManualExecutor executor;
    ChromeBenchServer server;
    auto browser = BrowserModule::make(executor, SupportDirectory(folder.path / "support", false), folder.path / "cache");
    URLTarget target;
    target.url = *URL::parse(server.url("/page-0"));
    auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    auto window = std::make_unique<Gtk::Window>();
    auto controller = std::make_unique<BrowserPageViewController>(executor);
    window->set_default_size(640, 480);
    const bool withChrome = state.range(0) != 0;
    if (withChrome) {
        window->set_child(*controller);
        controller->setPage(page);
    } else {
        window->set_child(page->webView().widget());
    }
    window->present();
    page->loadIfNeeded();
    if (!bench::spinUntil([&] { return page->hasContent() && !page->isLoading(); }, std::chrono::seconds(30))) {
        state.SkipWithError("the first load did not finish");
        return;
    }
    FrameTimes times;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
    gulong before = g_signal_connect(clock, "before-paint", G_CALLBACK(&FrameTimes::beforePaint), &times);
    gulong after = g_signal_connect(clock, "after-paint", G_CALLBACK(&FrameTimes::afterPaint), &times);

    int load = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        std::string path = "/page-";
        path += std::to_string(++load);
        times.recording = true;
        page->navigate(*URL::parse(server.url(path)));
        bool done = bench::spinUntil([&] { return page->title() == "Title 20" && !page->isLoading(); },
                                    std::chrono::seconds(30));
        times.recording = false;
        if (!done) {
            state.SkipWithError("a load did not finish");
            break;
        }
    }
    frames = times.micros.size();
    state.counters["frames_per_load"] = load > 0 ? double(frames) / load : 0;
    bench::reportPercentiles(state, times.micros);

    g_signal_handler_disconnect(clock, before);
    g_signal_handler_disconnect(clock, after);
    controller->setPage(nullptr);
    page->tearDown();
    window->unset_child();
    window->destroy();
}

} // namespace

BENCHMARK(BM_ChromeFramesWhileLoading)->ArgName("chrome")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
