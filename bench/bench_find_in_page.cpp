// Find in page as typed: a 5 MB loopback page in a shown window, and one
// search per keystroke of a word typed letter by letter (the page's
// findTextEdited(), as the find row calls it), each timed from the edit to
// the engine's answer. The word occurs once, near the end, so every prefix
// searches the whole page. Reports each keystroke's p50 and p99.
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_find_in_page
#include "Features/Browser/BrowserModule.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchLoop.hpp"
#include "BenchFolder.hpp"
#include "Percentiles.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

// One HTML page on 127.0.0.1, answered on the main context.
class FindPageServer {
public:
    explicit FindPageServer(std::string body) : body_(std::move(body)), server_(soup_server_new(nullptr, nullptr)) {
        soup_server_add_handler(server_, nullptr, &FindPageServer::handle, this, nullptr);
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) std::abort();
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~FindPageServer() { g_object_unref(server_); }
    FindPageServer(const FindPageServer&) = delete;
    FindPageServer& operator=(const FindPageServer&) = delete;

    std::string url() const {
        std::string text = "http://127.0.0.1:";
        text += std::to_string(port_);
        text += "/page";
        return text;
    }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
        auto& server = *static_cast<FindPageServer*>(self);
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, server.body_.data(),
                                         server.body_.size());
    }

    std::string body_;
    SoupServer* server_;
    int port_ = 0;
};

// About 5 MB of paragraphs of ordinary words, the typed word once near the end.
std::string largePage(const std::string& word) {
    const std::string paragraph = "<p>The quick brown fox jumps over the lazy dog while the river keeps running "
                                  "past the old mill and the orchard where the apples ripen slowly.</p>\n";
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
    const std::size_t target = 5u * 1024u * 1024u;
    while (page.size() < target) page += paragraph;
    page += "<p>";
    page += word;
    page += "</p></body></html>";
    return page;
}

void BM_FindAsTyped(benchmark::State& state) {
    static bool started = [] {
        gtk_init();
        Gtk::init_gtkmm_internals();
        AppStyle::load();
        return true;
    }();
    (void)started;
    const std::string word = "marmalade";
    bench::Folder folder;
    ManualExecutor executor;
    FindPageServer server(largePage(word));
    auto browser = BrowserModule::make(executor, SupportDirectory(folder.path / "support", false), folder.path / "cache");
    URLTarget target;
    target.url = *URL::parse(server.url());
    auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    Gtk::Window window;
    window.set_default_size(800, 600);
    window.set_child(page->webView().widget());
    window.present();
    page->loadIfNeeded();
    if (!bench::spinUntil([&] { return page->hasContent() && !page->isLoading(); }, std::chrono::seconds(60))) {
        state.SkipWithError("the page never loaded");
        return;
    }
    // Every answer, found or not, counts once.
    unsigned answers = 0;
    WebKitFindController* finder = webkit_web_view_get_find_controller(page->webView().view());
    auto count = +[](gpointer counter) { ++*static_cast<unsigned*>(counter); };
    gulong found = g_signal_connect_swapped(finder, "found-text", G_CALLBACK(count), &answers);
    gulong failed = g_signal_connect_swapped(finder, "failed-to-find-text", G_CALLBACK(count), &answers);

    std::vector<double> micros;
    page->showFind();
    bool answered = true;
    for (auto _ : state) {
        for (std::size_t typed = 1; answered && typed <= word.size(); ++typed) {
            unsigned before = answers;
            auto start = std::chrono::steady_clock::now();
            page->setFindText(word.substr(0, typed));
            page->findTextEdited();
            answered = bench::spinUntil([&] { return answers > before; }, std::chrono::seconds(60));
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                                 .count());
        }
        if (!answered) {
            std::fprintf(stderr, "unanswered after %zu keystrokes, %.0f us\n", micros.size(), micros.back());
            state.SkipWithError("a search never answered");
            break;
        }
        state.PauseTiming();
        page->setFindText("");
        page->hideFind();
        page->showFind();
        state.ResumeTiming();
    }
    if (answered && page->findMissed()) state.SkipWithError("the whole word was not found");
    bench::reportPercentiles(state, micros);
    if (!micros.empty()) state.counters["first_us"] = micros.front();
    state.counters["keystrokes"] = static_cast<double>(micros.size());
    g_signal_handler_disconnect(finder, found);
    g_signal_handler_disconnect(finder, failed);
    page->tearDown();
}
BENCHMARK(BM_FindAsTyped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
