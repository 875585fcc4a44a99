/*
 * Runs a small libsoup server on a loopback port chosen by the system and answers requests from a
 * map of path handlers. The constructor binds the port and hands requests to handle(), which looks
 * up the path and runs its handler, or answers 404. page(), signInPage() and file() store such
 * handlers through on(), so a second one for the same path replaces the first. A held file leaves
 * its message and unsent bytes in held_ until release(), which the destructor also calls. Requests
 * are served only while the thread's main context is iterated.
 */
#include "SiteServer.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellquin::testing {

GTlsCertificate* testCertificate(int number) {
    // From the build, not __FILE__: a compiler may name the source by a
    // path relative to the build folder.
    std::filesystem::path folder = VELLQUIN_BROWSER_FIXTURES;
    // The number picks a pair of files: 1 reads test-site-1.pem and test-site-1.key. A failed read
    // fails the test but still returns null, and a SiteServer given null speaks plain HTTP. The
    // caller owns the returned reference.
    std::string name = "test-site-" + std::to_string(number);
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_files((folder / (name + ".pem")).c_str(),
                                                                    (folder / (name + ".key")).c_str(), &error);
    if (!certificate) {
        ADD_FAILURE() << "certificate: " << error->message;
        g_clear_error(&error);
    }
    return certificate;
}

SiteServer::SiteServer(GTlsCertificate* certificate)
    : server_(certificate ? soup_server_new("tls-certificate", certificate, nullptr) : soup_server_new(nullptr, nullptr)),
      secure_(certificate != nullptr) {
    // The null path sends requests for every path to handle(), so handlers can be added after
    // listening starts. The server keeps `this` as a bare pointer, which ties it to this object's
    // address.
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port, so servers can run side by side. The real number is
    // read back from the server's URIs below; if listening failed there are none and port_ stays
    // 0.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GError* error = nullptr;
    if (!soup_server_listen(server_, address, secure_ ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0),
                            &error)) {
        ADD_FAILURE() << "listen: " << error->message;
        g_clear_error(&error);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    GSList* uris = soup_server_get_uris(server_);
    if (uris) port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

SiteServer::~SiteServer() {
    // Held messages are finished and their references dropped while the server still exists.
    release();
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

std::string SiteServer::url(const std::string& path) const {
    std::string text = secure_ ? "https://127.0.0.1:" : "http://127.0.0.1:";
    text += std::to_string(port_);
    text += path;
    return text;
}

namespace {

void answerHTML(SoupServerMessage* message, const std::string& title) {
    std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    body += title;
    body += "</title></head><body>";
    body += title;
    body += "</body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, body.data(), body.size());
}

} // namespace

void SiteServer::page(const std::string& path, const std::string& title) {
    on(path, [title](SoupServerMessage* message) { answerHTML(message, title); });
}

void SiteServer::signInPage(const std::string& path, const std::string& realm, const std::string& user,
                            const std::string& password, const std::string& title) {
    on(path, [this, realm, user, password, title](SoupServerMessage* message) {
        const char* sent =
            soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Authorization");
        // Recorded before the check, so refused requests count too: a request without the header
        // adds "" and is answered with 401.
        authorizations_.push_back(sent ? sent : "");
        // User "ann" with password "pw" is joined to "ann:pw", and the header must then be exactly
        // "Basic YW5uOnB3".
        std::string pair = user + ":" + password;
        char* encoded = g_base64_encode(reinterpret_cast<const guchar*>(pair.data()), pair.size());
        std::string expected = std::string("Basic ") + encoded;
        g_free(encoded);
        if (sent && expected == sent) {
            answerHTML(message, title);
            return;
        }
        std::string challenge = "Basic realm=\"" + realm + "\"";
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "WWW-Authenticate",
                                     challenge.c_str());
        soup_server_message_set_status(message, 401, nullptr);
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, "no", 2);
    });
}

void SiteServer::file(const std::string& path, const std::string& suggestedName, std::string body, bool chunked,
                      bool held) {
    on(path, [this, suggestedName, body = std::move(body), chunked, held](SoupServerMessage* message) {
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        std::string disposition = "attachment; filename=\"" + suggestedName + "\"";
        soup_message_headers_replace(headers, "Content-Disposition", disposition.c_str());
        soup_server_message_set_status(message, 200, nullptr);
        soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
        if (chunked) {
            soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        } else {
            // The full size is announced even for a held file, so the client can tell that more is
            // to come.
            soup_message_headers_set_content_length(headers, static_cast<goffset>(body.size()));
        }
        SoupMessageBody* response = soup_server_message_get_response_body(message);
        // A held answer sends its first half; the server waits for the rest.
        std::size_t now = held ? body.size() / 2 : body.size();
        // With a held body of "abcde", `now` is 2: "ab" goes out and "cde" waits in held_. The
        // handler keeps its own copy of the body, so the path can be requested again.
        soup_message_body_append(response, SOUP_MEMORY_COPY, body.data(), now);
        if (!held) {
            soup_message_body_complete(response);
            return;
        }
        // This reference keeps the message alive after the handler returns; release() gives it
        // back.
        g_object_ref(message);
        held_.push_back({message, body.substr(now)});
    });
}

void SiteServer::release() {
    for (auto& [message, rest] : held_) {
        SoupMessageBody* response = soup_server_message_get_response_body(message);
        soup_message_body_append(response, SOUP_MEMORY_COPY, rest.data(), rest.size());
        soup_message_body_complete(response);
        // Writing stopped when the first half ran out, so the message has to be woken once the
        // rest is appended and the body marked complete.
        soup_server_message_unpause(message);
        g_object_unref(message);
    }
    held_.clear();
}

void SiteServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<SiteServer*>(data);
    // The match is on the whole path, with no prefixes or patterns; the query arrives in a
    // separate argument.
    auto found = self->handlers_.find(path);
    if (found == self->handlers_.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    found->second(message);
}

} // namespace vellquin::testing
