#pragma once
// A web server on 127.0.0.1 for the page-question and download cases, on
// the thread's main context, plain or over TLS with one of the checked-in
// test certificates. Each path answers through its own handler.

#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vellquin::testing {

// A test-only self-signed certificate for 127.0.0.1 (1 or 2) with its key.
GTlsCertificate* testCertificate(int number);

class SiteServer {
public:
    using Handler = std::function<void(SoupServerMessage*)>;

    // Over TLS when a certificate is given.
    explicit SiteServer(GTlsCertificate* certificate = nullptr);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    void on(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }
    // An HTML page titled `title`.
    void page(const std::string& path, const std::string& title);
    // A page behind basic authentication; records each Authorization sent.
    void signInPage(const std::string& path, const std::string& realm, const std::string& user,
                    const std::string& password, const std::string& title);
    // A file for download under a suggested name; chunked (no length) when
    // asked. A held file sends its first half, the rest at release().
    void file(const std::string& path, const std::string& suggestedName, std::string body, bool chunked = false,
              bool held = false);
    // Lets every held answer go on.
    void release();

    std::string url(const std::string& path) const;
    unsigned port() const { return port_; }
    // The Authorization headers received, in order ("" for none).
    const std::vector<std::string>& authorizations() const { return authorizations_; }
    std::size_t heldCount() const { return held_.size(); }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);

    SoupServer* server_;
    bool secure_;
    unsigned port_ = 0;
    std::map<std::string, Handler> handlers_;
    std::vector<std::string> authorizations_;
    std::vector<std::pair<SoupServerMessage*, std::string>> held_;
};

} // namespace vellquin::testing
