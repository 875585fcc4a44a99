#pragma once
// What the browser's benchmarks share: fixed pages on a loopback server,
// waiting for a page's first frames, and the memory of this process and of
// the engine's processes it started.

#include "Features/Browser/BrowserPage.hpp"

#include "BenchLoop.hpp"

#include <libsoup/soup.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace vellquin::bench {

// Fixed HTML pages on 127.0.0.1, answered on the main context.
class PageServer {
public:
    PageServer() : server_(soup_server_new(nullptr, nullptr)) {
        soup_server_add_handler(server_, nullptr, &PageServer::handle, this, nullptr);
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) std::abort();
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~PageServer() { g_object_unref(server_); }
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
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page->second.data(),
                                         page->second.size());
    }

    SoupServer* server_;
    int port_ = 0;
    std::map<std::string, std::string> pages_;
};

inline std::string pageAnswer(int number) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Page " + std::to_string(number) +
                  "</title></head><body><h1>Page " + std::to_string(number) +
                  "</h1><p>A short page with a little text, a list and a link.</p><ul><li>one</li><li>two</li>"
                  "<li>three</li></ul><a href=\"/elsewhere\">elsewhere</a></body></html>";
}

// The load has finished and the page has drawn two frames since.
inline bool waitForFirstFrames(BrowserPage& page) {
    if (!spinUntil([&] { return page.hasContent() && !page.isLoading(); }, std::chrono::seconds(30))) return false;
    bool drawn = false;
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

// --- Resident memory of this process and everything it started.

// A field in kB of a /proc file, in MB.
inline double fieldMB(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

inline pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command's name may hold spaces; the parent follows its ")".
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent);
    return parent;
}

// Resident memory (VmRSS) counts pages the processes share once per
// process; proportional memory (Pss) splits them among their sharers, so
// its sum is what the processes take together.
struct Memory {
    double own = 0;
    double engine = 0;
    double proportional = 0;
};

inline Memory memoryOfTree() {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid > 0) parents[pid] = parentOf(pid);
        }
        closedir(proc);
    }
    Memory memory;
    pid_t self = getpid();
    memory.own = fieldMB(self, "status", "VmRSS:");
    memory.proportional = fieldMB(self, "smaps_rollup", "Pss:");
    for (const auto& [pid, parent] : parents) {
        // A descendant of this process, at any depth.
        for (pid_t up = parent; up > 1; up = parents.contains(up) ? parents[up] : 0) {
            if (up == self) {
                memory.engine += fieldMB(pid, "status", "VmRSS:");
                memory.proportional += fieldMB(pid, "smaps_rollup", "Pss:");
                break;
            }
        }
    }
    return memory;
}

} // namespace vellquin::bench
