// A 200 MB download from a loopback server into the Downloads folder, in a
// page's view: the time it takes (seconds, MB_per_s), how many progress
// reports the page took in (reports), and the main thread's CPU time per
// report (main_us_per_report: the engine's signal, the entry's progress
// and its observers), the whole main thread's CPU time over the download
// divided by the reports. The server runs on a thread of its own, so its
// work is not counted. Measured here, never asserted in a test.
// Needs a display and a session bus:
//   xvfb-run -a dbus-run-session -- build-bench/bench/bench_browser_downloads
#include "Features/Browser/BrowserModule.hpp"
#include "support/ManualExecutor.hpp"

#include "BenchLoop.hpp"
#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

using namespace vellquin;

namespace {

// 209,715,200 bytes, exactly 200 chunks of chunkSize, so no chunk comes out short.
constexpr std::size_t downloadSize = 200u * 1024 * 1024;
constexpr std::size_t chunkSize = 1024 * 1024;

// Serves one large file, in chunks written as the client takes them, from
// a thread with its own main context.
class FileServer {
public:
    // The thread starts in the body, after every member has its initial value, because run()
    // writes loop_, which is declared after thread_. Waiting on the future means url() has a real
    // port from the start and loop_ is set before the destructor can use it.
    FileServer() : chunk_(chunkSize, 'v') {
        std::promise<unsigned> started;
        auto port = started.get_future();
        thread_ = std::thread([this, &started] { run(started); });
        port_ = port.get();
    }
    // Only the quit comes from the caller's thread; run() then takes the server down on its own
    // thread. The join must come before the members go, as chunk_ is still lent to responses until
    // then.
    ~FileServer() {
        g_main_loop_quit(loop_);
        thread_.join();
    }
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/large.bin"; }

private:
    struct Sending {
        FileServer* server;
        // Bytes not yet appended to the body, which is less than what the client still has to
        // receive.
        std::size_t left;
    };

    void run(std::promise<unsigned>& started) {
        GMainContext* context = g_main_context_new();
        // libsoup attaches its listening sockets to the thread's default context, so this must
        // come before the server is made and listens. Otherwise requests would be answered on the
        // main context, and their cost would land in the measured thread.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        SoupServer* server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server, nullptr, &FileServer::handle, this, nullptr);
        // Port 0 lets the system pick a free one, which is read back from the server's URIs below.
        if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) std::abort();
        GSList* uris = soup_server_get_uris(server);
        started.set_value(static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data))));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        g_main_loop_run(loop_);
        soup_server_disconnect(server);
        g_object_unref(server);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
        auto* server = static_cast<FileServer*>(self);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        soup_server_message_set_status(message, 200, nullptr);
        soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
        soup_message_headers_replace(headers, "Content-Disposition", "attachment; filename=\"large.bin\"");
        // A declared length gives the client a total to measure progress against; the appended
        // chunks must add up to exactly this.
        soup_message_headers_set_content_length(headers, static_cast<goffset>(downloadSize));
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        // Lets libsoup drop each chunk once written instead of keeping the whole body.
        soup_message_body_set_accumulate(body, FALSE);
        // Owned by the signal connection: the destroy notify deletes it when the handler goes away
        // with the message, also when a transfer is cut short.
        auto* sending = new Sending{server, downloadSize};
        g_signal_connect_data(message, "wrote-chunk", G_CALLBACK(&FileServer::wroteChunk), sending,
                              +[](gpointer data, GClosure*) { delete static_cast<Sending*>(data); },
                              GConnectFlags(0));
        // The first chunk has to be queued here, since "wrote-chunk" only fires after one is
        // written. From then on each written chunk queues the next, so the client's reading sets
        // the pace.
        append(message, *sending);
    }

    static void append(SoupServerMessage* message, Sending& sending) {
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        if (sending.left == 0) {
            soup_message_body_complete(body);
            return;
        }
        std::size_t size = std::min(sending.left, chunkSize);
        // Static memory is not copied, so every chunk of every response points at the same chunk_,
        // which must stay unchanged while the server runs.
        soup_message_body_append(body, SOUP_MEMORY_STATIC, sending.server->chunk_.data(), size);
        sending.left -= size;
    }

    static void wroteChunk(SoupServerMessage* message, gpointer data) { append(message, *static_cast<Sending*>(data)); }

    std::string chunk_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    unsigned port_ = 0;
};

// CPU time of the calling thread only: time spent blocked adds nothing, and two readings can be
// subtracted only if the same thread took both.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_LargeDownload(benchmark::State& state) {
    bench::Folder folder;
    // Set before GTK starts and before the server's thread exists: GLib remembers these
    // directories once read, and changing the environment is not safe beside other threads.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        std::filesystem::path place = folder.path / name;
        std::filesystem::create_directories(place);
        ::setenv(name, place.c_str(), 1);
    }
    std::filesystem::path downloads = folder.path / "Downloads";
    std::filesystem::create_directories(downloads);
    std::ofstream(folder.path / "XDG_CONFIG_HOME" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
    // The temporary stream above has closed by now, so the reload reads the complete file.
    g_reload_user_special_dirs_cache();
    static bool started = [] {
        gtk_init();
        Gtk::init_gtkmm_internals();
        AppStyle::load();
        return true;
    }();
    (void)started;

    FileServer server;
    ManualExecutor executor;
    auto browser = BrowserModule::make(executor, SupportDirectory(folder.path / "support", false), folder.path / "cache");
    URLTarget target;
    target.url = *URL::parse("about:blank");
    auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    page->asksWhereToSaveDownloads = [] { return false; };

    double seconds = 0;
    double mainSeconds = 0;
    std::size_t reports = 0;
    for (auto _ : state) {
        // Entries of earlier runs may still be listed, so a new download shows as growth. The
        // front entry is then taken as the new one, which relies on newest first.
        std::size_t before = page->downloads().size();
        const double mainStart = threadSeconds();
        const auto start = std::chrono::steady_clock::now();
        webkit_web_view_download_uri(page->webView().view(), server.url().c_str());
        if (!bench::spinUntil([&] { return page->downloads().size() > before; }, std::chrono::seconds(30))) {
            state.SkipWithError("the download did not start");
            break;
        }
        auto entry = page->downloads().front();
        std::size_t count = 0;
        entry->fractionChanged().connect([&count] { ++count; });
        // A failed download stops running too, so the status decides whether the run counts.
        if (!bench::spinUntil([&] { return !entry->isRunning(); }, std::chrono::seconds(300)) ||
            entry->status() != "Done") {
            state.SkipWithError("the download did not finish");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mainSeconds += threadSeconds() - mainStart;
        reports += count;
        // After both readings, so deleting 200 MB stays out of the counters.
        if (entry->fileURL()) std::filesystem::remove(downloads / entry->name());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["seconds"] = seconds / runs;
    // Total megabytes over total seconds: 3 runs taking 1.5 s together give 200 * 3 / 1.5 = 400.
    state.counters["MB_per_s"] = static_cast<double>(downloadSize) / (1024.0 * 1024.0) * runs / seconds;
    state.counters["reports"] = static_cast<double>(reports) / runs;
    state.counters["main_us_per_report"] = reports ? mainSeconds * 1e6 / static_cast<double>(reports) : 0;
    page->tearDown();
}

} // namespace

// A fixed count keeps the library from repeating the download until its own minimum time is met.
// Real time is used because much of the work happens outside this thread.
BENCHMARK(BM_LargeDownload)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
