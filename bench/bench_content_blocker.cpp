// The content blocker's costs: converting EasyList and EasyPrivacy, WebKit
// compiling the result here and in the program's child (as the app does,
// `vellquin --compile-blocking-rules`) side by side, with the processor
// time and page faults of each, loading it compiled from the store, and a
// loopback page of 60 pictures loaded with and without the rules.
// Needs a display: bench/run starts it under xvfb-run.
#include "Blocking/FilterListConverter.hpp"
#include "Blocking/ContentBlockerRules.hpp"

#include "BenchLoop.hpp"
#include "Features/Browser/BrowserPort.hpp"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace vellquin;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as stored. A path that cannot be opened throws, so a missing
// list or rules file cannot pass for an empty one.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The flag comes by reference and the lambda reads it afresh at each check: WebKit's callbacks set
// it while the wait runs the main loop, and a copy would stay false.
void spinUntil(const bool& done) {
    bench::waitOrEnd([&done] { return done; }, "WebKit's answer");
}

// GLib puts a unique name in place of the X's and hands over the string, which is freed once the
// path has copied it. The caller removes the folder.
fs::path freshFolder() {
    char* made = g_dir_make_tmp("vellquin-bench-blocker-XXXXXX", nullptr);
    fs::path folder = made;
    g_free(made);
    return folder;
}

// Read at the first call and kept until the process ends, so the benchmarks that share the text
// neither read the file again nor own the reference they get.
const std::string& builtRules() {
    static const std::string rules = readWhole(*ContentBlockerRules::rulesFile(ContentBlockerRules::dataFolder()));
    return rules;
}

// Turns WebKit's asynchronous save into a blocking call. The caller owns the returned filter and
// must unref it. A later load finds the compiled rules by the same identifier in the same folder.
WebKitUserContentFilter* compile(WebKitUserContentFilterStore* store, const std::string& identifier,
                                 const std::string& rules) {
    GBytes* bytes = g_bytes_new(rules.data(), rules.size());
    // Lives on this stack frame while the callback holds its address, so the function must not
    // return before done is set. The flag is separate because a null filter alone could mean
    // either still compiling or refused.
    struct Answer {
        WebKitUserContentFilter* filter = nullptr;
        bool done = false;
    } answer;
    webkit_user_content_filter_store_save(
        store, identifier.c_str(), bytes, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* answer = static_cast<Answer*>(data);
            answer->filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
            answer->done = true;
        },
        &answer);
    spinUntil(answer.done);
    g_bytes_unref(bytes);
    if (!answer.filter) throw std::runtime_error("WebKit refused the rules");
    return answer.filter;
}

void BM_ConvertFilterLists(benchmark::State& state) {
    const fs::path folder = VELLQUIN_FILTER_LISTS_DIR;
    const std::string easyList = readWhole(folder / "easylist.txt");
    const std::string easyPrivacy = readWhole(folder / "easyprivacy.txt");
    for (auto _ : state) {
        // A new converter each time, so no iteration starts with the lists of the one before. Both
        // lists go into the same converter and come out as one result.
        FilterListConverter converter;
        converter.add(easyList);
        converter.add(easyPrivacy);
        auto rules = converter.rules();
        benchmark::DoNotOptimize(rules);
        state.counters["rules"] = static_cast<double>(rules.size());
    }
}
BENCHMARK(BM_ConvertFilterLists)->Unit(benchmark::kMillisecond);

// For example, 2 s and 500000 µs give 2.5.
double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// Processor time and minor page faults summed over the iterations.
struct Costs {
    double user = 0;
    double system = 0;
    double minorFaults = 0;

    // The counters of a running process only grow, so an iteration's cost is the difference of two
    // readings: user time going from 1.2 s to 3.7 s adds 2.5.
    void add(const rusage& before, const rusage& after) {
        user += seconds(after.ru_utime) - seconds(before.ru_utime);
        system += seconds(after.ru_stime) - seconds(before.ru_stime);
        minorFaults += static_cast<double>(after.ru_minflt - before.ru_minflt);
    }
    // Call it after the loop, when the iteration count is final. A user total of 6 s over 3
    // iterations is reported as 2.
    void report(benchmark::State& state) const {
        const double runs = static_cast<double>(state.iterations());
        state.counters["user_s"] = user / runs;
        state.counters["sys_s"] = system / runs;
        state.counters["minor_faults"] = minorFaults / runs;
    }
};

// In this process, as the app compiles when its child cannot.
void BM_CompileRules(benchmark::State& state) {
    const std::string& rules = builtRules();
    Costs costs;
    for (auto _ : state) {
        state.PauseTiming();
        // An empty folder for each run, so the store holds nothing compiled earlier.
        const fs::path folder = freshFolder();
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
        rusage before{};
        // Read while the timer is paused, right beside the timed part, so making and removing the
        // folder stays out of the costs. RUSAGE_SELF counts all threads of this process, WebKit's
        // own included, but not its child processes.
        getrusage(RUSAGE_SELF, &before);
        state.ResumeTiming();
        webkit_user_content_filter_unref(compile(store, "bench", rules));
        state.PauseTiming();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        costs.add(before, after);
        g_object_unref(store);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    costs.report(state);
}
BENCHMARK(BM_CompileRules)->Unit(benchmark::kSecond)->Iterations(3);

// In the program's child, as the app compiles: the rules on its standard
// input, its costs from wait4.
void BM_CompileRulesInChild(benchmark::State& state) {
    const fs::path rulesFile = *ContentBlockerRules::rulesFile(ContentBlockerRules::dataFolder());
    Costs costs;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = freshFolder();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens the file as its descriptor 0 before the program starts, so the rules
        // never pass through this process.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, rulesFile.c_str(), O_RDONLY, 0);
        const std::string program = VELLQUIN_APP_PATH;
        // posix_spawn wants pointers to non-const char but leaves the strings alone. The null ends
        // the list, and program and folder must outlive the call.
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(blockingRulesCompilerArgument),
                        const_cast<char*>(folder.c_str()), const_cast<char*>("bench"), nullptr};
        state.ResumeTiming();
        pid_t child = 0;
        // The timed span runs from here to the child's exit, so it includes the program's
        // start-up. The result is 0 or an error number.
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
        int status = 0;
        rusage used{};
        // Waits only if the spawn worked: child would otherwise still be 0, which tells wait4 to
        // take any child in the process group.
        const bool ended = spawned == 0 && wait4(child, &status, 0, &used) == child;
        state.PauseTiming();
        posix_spawn_file_actions_destroy(&actions);
        // The exit code means something only after a normal exit, so WIFEXITED is asked first; a
        // child ended by a signal counts as failed.
        if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program's child did not compile the rules");
            break;
        }
        // wait4 reports this child's use from its start, so the reading before it is all zeros.
        costs.add(rusage{}, used);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    costs.report(state);
}
BENCHMARK(BM_CompileRulesInChild)->Unit(benchmark::kSecond)->Iterations(3);

void BM_LoadCompiledRules(benchmark::State& state) {
    const fs::path folder = freshFolder();
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
    // Compiled once, outside the timing. The loop loads it by the same folder and identifier.
    webkit_user_content_filter_unref(compile(store, "bench", builtRules()));
    for (auto _ : state) {
        // A new store each time, as a new run of the app makes.
        WebKitUserContentFilterStore* fresh = webkit_user_content_filter_store_new(folder.c_str());
        struct Answer {
            WebKitUserContentFilter* filter = nullptr;
            bool done = false;
        } answer;
        webkit_user_content_filter_store_load(
            fresh, "bench", nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<Answer*>(data);
                answer->filter = webkit_user_content_filter_store_load_finish(
                    WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
                answer->done = true;
            },
            &answer);
        spinUntil(answer.done);
        if (!answer.filter) state.SkipWithError("the compiled rules did not load");
        if (answer.filter) webkit_user_content_filter_unref(answer.filter);
        g_object_unref(fresh);
    }
    g_object_unref(store);
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadCompiledRules)->Unit(benchmark::kMillisecond);

// A page of 60 pictures on 127.0.0.1, every third under "/ads/".
class PageServer {
public:
    // The null path makes one handler answer every request. Port 0 lets the system pick a free
    // port, which is then read back from the server's address.
    PageServer() : server_(soup_server_new(nullptr, nullptr)) {
        soup_server_add_handler(server_, nullptr, handle, nullptr, nullptr);
        GError* error = nullptr;
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            throw std::runtime_error(error->message);
        }
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~PageServer() { g_object_unref(server_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page.html"; }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
        // Each path gets a 200, and whatever is not the page gets the picture.
        soup_server_message_set_status(message, 200, nullptr);
        if (std::string_view(path) == "/page.html") {
            std::string html = "<html><body>";
            for (int i = 0; i < 60; ++i) {
                // Multiples of 3 from 0 to 57 go under /ads/: 20 banners beside 40 photos.
                html += i % 3 == 0 ? "<img src=\"/ads/banner" : "<img src=\"/pictures/photo";
                html += std::to_string(i) + ".gif\">";
            }
            html += "</body></html>";
            // Copied, because html ends with this call; the static picture below can be sent
            // without a copy.
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, html.data(), html.size());
            return;
        }
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
        // sizeof counts past the zero bytes inside the picture, where strlen would stop; the 1
        // taken off is the string's closing zero.
        soup_server_message_set_response(message, "image/gif", SOUP_MEMORY_STATIC, gif, sizeof gif - 1);
    }

    SoupServer* server_;
    int port_ = 0;
};

void BM_LoopbackPageLoad(benchmark::State& state) {
    const bool withRules = state.range(0) != 0;
    PageServer server;
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    const fs::path folder = freshFolder();
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
    if (withRules) {
        WebKitUserContentFilter* filter = compile(store, "bench", builtRules());
        webkit_user_content_manager_add_filter(manager, filter);
        // The manager holds its own reference by now.
        webkit_user_content_filter_unref(filter);
    }
    // Session and manager can only be set while the view is constructed, so the filter is added to
    // the manager first.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "user-content-manager", manager, nullptr));
    // A new widget's reference is floating. No window takes this view, so the function claims it
    // and drops it at the end.
    g_object_ref_sink(view);
    bool finished = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                         // Earlier stages of the load also arrive here and are passed over.
                         // Finished is also sent after a failed load, so the wait ends then too.
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &finished);
    const std::string url = server.url();
    for (auto _ : state) {
        // Cleared before each load, or the wait would return at once on the last load's answer.
        finished = false;
        webkit_web_view_load_uri(view, url.c_str());
        spinUntil(finished);
    }
    g_object_unref(view);
    g_object_unref(store);
    g_object_unref(manager);
    g_object_unref(session);
    fs::remove_all(folder);
}
BENCHMARK(BM_LoopbackPageLoad)->ArgName("rules")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Set up during static initialisation, before a benchmark runs. The variables come before
// gtk_init, which reads them as it opens the display; the compiling child inherits them through
// environ.
const bool initialised = [] {
    g_setenv("GDK_BACKEND", "x11", TRUE);
    g_setenv("GTK_A11Y", "none", TRUE);
    gtk_init();
    return true;
}();

} // namespace
