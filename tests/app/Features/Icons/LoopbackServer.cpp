/*
 * Runs a small HTTP server on the loopback address that answers from a table keyed by path and
 * notes what it was asked. The constructor picks a free port, url() builds addresses for it, and
 * handle() records each request before it looks up the answer; an unknown path gets a 404. An
 * answer marked as held is prepared at once but waits until release() is called or the client
 * gives up.
 */
#include "app/Features/Icons/LoopbackServer.hpp"

#include <gtest/gtest.h>

namespace vellquin::testing {

LoopbackServer::LoopbackServer() : server_(soup_server_new(nullptr, nullptr)) {
    // A null path makes this the handler for all paths. The server keeps a bare pointer to this
    // object, so the object must not move.
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free port, so test runs side by side do not collide; the
    // chosen one is read back below.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GError* error = nullptr;
    if (!soup_server_listen(server_, address, SoupServerListenOptions(0), &error)) {
        ADD_FAILURE() << "listen: " << error->message;
        g_clear_error(&error);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    GSList* uris = soup_server_get_uris(server_);
    if (uris) port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    // The caller owns both the list and the addresses in it.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LoopbackServer::~LoopbackServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

void LoopbackServer::release() {
    std::vector<SoupServerMessage*> held;
    // Emptied before anything is resumed: a message that finishes takes itself out of held_, which
    // must not be the list being walked.
    held.swap(held_);
    for (SoupServerMessage* message : held) soup_server_message_unpause(message);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<LoopbackServer*>(data);
    self->requests_.push_back(path);
    const char* agent =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), "User-Agent");
    self->lastUserAgent_ = agent ? agent : "";
    self->userAgents_.push_back(self->lastUserAgent_);
    // Only the latest request's headers are kept, while paths and user agents pile up.
    self->lastHeaders_.clear();
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        +[](const char* name, const char* value, gpointer headers) {
            (*static_cast<std::map<std::string, std::string>*>(headers))[name] = value;
        },
        &self->lastHeaders_);
    const auto found = self->answers_.find(path);
    if (found == self->answers_.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    const Answer& answer = found->second;
    soup_server_message_set_status(message, answer.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_set_content_type(headers, answer.type.c_str(), nullptr);
    if (auto more = self->headers_.find(path); more != self->headers_.end()) {
        for (const auto& [name, value] : more->second) soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    g_signal_connect(message, "wrote-body-data", G_CALLBACK(+[](SoupServerMessage*, guint size, gpointer self) {
                         static_cast<LoopbackServer*>(self)->bytesWritten_ += size;
                     }),
                     self);
    // The list holds bare pointers, so a finished message has to leave it, or release() would
    // resume one that is gone.
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* message, gpointer data) {
                         auto* self = static_cast<LoopbackServer*>(data);
                         ++self->finished_;
                         // One the client gave up on is not sent.
                         std::erase(self->held_, message);
                     }),
                     self);
    if (answer.held) {
        soup_server_message_pause(message);
        self->held_.push_back(message);
    }
    if (answer.repeats == 0) {
        soup_server_message_set_response(message, answer.type.c_str(), SOUP_MEMORY_COPY, answer.body.data(),
                                         answer.body.size());
        return;
    }
    // Chunked encoding announces no total length, so the client learns the size only by reading.
    // The pieces all point at the same body: 1000 repeats of 1 KB send 1000 KB without copying it.
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    // The answer outlives the message (the server is destroyed last).
    for (std::size_t i = 0; i < answer.repeats; ++i)
        soup_message_body_append(body, SOUP_MEMORY_STATIC, answer.body.data(), answer.body.size());
    // Marks the end of the body; without it the client would wait for more chunks.
    soup_message_body_complete(body);
}

} // namespace vellquin::testing
