#pragma once
// A web server on 127.0.0.1 for the icon tests, on the thread's main
// context: each path answers with a fixed status, type and body, and every
// request is recorded. Spin the main context (spinUntil) to let it answer.

#include "support/MainLoopWait.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vellquin::testing {

class LoopbackServer {
public:
    struct Answer {
        unsigned status = 200;
        std::string type = "image/png";
        std::string body;
        // A chunked body (no Content-Length) of this many copies of `body`.
        std::size_t repeats = 0;
        // Sent only once release() is called: the client waits on it in
        // the meantime, as on a slow server.
        bool held = false;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Paths without an answer get 404 with an empty body.
    void answer(const std::string& path, Answer answer) { answers_[path] = std::move(answer); }
    // More response headers for a path, name then value.
    void addHeader(const std::string& path, std::string name, std::string value) {
        headers_[path].emplace_back(std::move(name), std::move(value));
    }
    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;

    // The paths asked for, in order.
    const std::vector<std::string>& requests() const { return requests_; }
    // The "User-Agent" of each request, in order ("" for none).
    const std::vector<std::string>& userAgents() const { return userAgents_; }
    // The "User-Agent" of the last request.
    const std::string& lastUserAgent() const { return lastUserAgent_; }
    // The headers of the last request, by name as sent.
    const std::map<std::string, std::string>& lastHeaders() const { return lastHeaders_; }
    // Body bytes the server has handed to the connection so far.
    std::size_t bytesWritten() const { return bytesWritten_; }
    // Answers that ended: sent whole, or cut off by the client.
    std::size_t finished() const { return finished_; }
    // Sends the held answers.
    void release();

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);

    SoupServer* server_;
    unsigned port_ = 0;
    std::map<std::string, Answer> answers_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> headers_;
    std::vector<std::string> requests_;
    std::vector<std::string> userAgents_;
    std::string lastUserAgent_;
    std::map<std::string, std::string> lastHeaders_;
    std::size_t bytesWritten_ = 0;
    std::size_t finished_ = 0;
    std::vector<SoupServerMessage*> held_;
};

// The suite's wait (support/MainLoopWait.hpp) under the names these cases
// use.
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = waitLimit) {
    return runUntil(condition, timeout);
}
inline void spinPending() { runPending(); }

} // namespace vellquin::testing
