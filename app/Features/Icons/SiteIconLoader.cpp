/*
 * Runs single HTTP GETs asynchronously on one shared libsoup session. load() builds a
 * heap-allocated Transfer and hands its raw pointer to GIO; sent() checks the headers, then
 * readMore() and read() alternate, adding chunks to the body until the end, the limit or an error.
 * Each of these paths ends in finish(), which deletes the transfer and then calls back. Nothing
 * may touch a transfer after finish() has been called on it.
 */
#include "Features/Icons/SiteIconLoader.hpp"

#include "Support/SafariUserAgent.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>

namespace vellquin {

namespace {

constexpr std::size_t chunkSize = 65536;

// One load in progress; deletes itself when it has called back.
struct Transfer {
    Transfer(std::size_t limit, SiteIconLoader::Cut cut, SiteIconLoader::Done done)
        : limit(limit), cut(cut), done(std::move(done)) {}
    // The GIO callbacks hold this object's address, and its destructor removes a signal handler,
    // so a copy would remove that handler a second time.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    std::size_t limit;
    SiteIconLoader::Cut cut;
    SiteIconLoader::Done done;
    // Our own cancellable, so that stopping this transfer leaves the
    // caller's alone; the caller's cancels it too.
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    // Holds a reference, so the caller's cancellable still exists when the destructor disconnects
    // from it.
    GObjectPtr<GCancellable> outer;
    gulong outerHandler = 0;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> stream;
    SiteIconLoader::Response response;

    // Without this, a later cancel by the caller would run cancelInner() with a pointer to a freed
    // cancellable.
    ~Transfer() {
        if (outer) g_cancellable_disconnect(outer.get(), outerHandler);
    }

    // Calls back once and ends the transfer. A stream not read to its end
    // is cancelled first, so libsoup drops the connection rather than
    // reading the rest of the body to reuse it.
    static void finish(Transfer* transfer, std::optional<SiteIconLoader::Response> result, bool drained = false) {
        if (transfer->stream && !drained) g_cancellable_cancel(transfer->cancellable.get());
        // The callback is moved out first because the delete destroys the member. It then runs
        // with the transfer gone, so it may start another load freely.
        SiteIconLoader::Done done = std::move(transfer->done);
        delete transfer;
        done(std::move(result));
    }

    static void cancelInner(GCancellable*, gpointer data) { g_cancellable_cancel(static_cast<GCancellable*>(data)); }

    static void sent(GObject* source, GAsyncResult* result, gpointer data) {
        auto* transfer = static_cast<Transfer*>(data);
        GError* raw = nullptr;
        transfer->stream.reset(soup_session_send_finish(SOUP_SESSION(source), result, &raw));
        GErrorPtr error(raw);
        // No stream means the request failed or was cancelled; there is no status to report, so
        // the caller gets an empty result.
        if (!transfer->stream) {
            finish(transfer, std::nullopt);
            return;
        }
        transfer->response.status = soup_message_get_status(transfer->message.get());
        SoupMessageHeaders* headers = soup_message_get_response_headers(transfer->message.get());
        // A declared length over the limit is refused before any body is read. An answer without
        // Content-Length, such as a chunked one, gets past this test and is caught by the count in
        // read().
        if (transfer->cut == SiteIconLoader::Cut::refuse &&
            soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
            static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > transfer->limit) {
            transfer->response.overLimit = true;
            finish(transfer, std::move(transfer->response));
            return;
        }
        readMore(transfer);
    }

    static void readMore(Transfer* transfer) {
        // One byte past the limit is enough to know a body is too long.
        const std::size_t wanted = transfer->limit + (transfer->cut == SiteIconLoader::Cut::refuse ? 1 : 0);
        // With refuse and a limit of 100000, wanted is 100001: the first read asks for up to 65536
        // bytes and, if that arrives in full, the second for 34465. A body of exactly the limit
        // leads to a one-byte read that finds the end, so it is accepted.
        const std::size_t count = std::min(chunkSize, wanted - transfer->response.body.size());
        g_input_stream_read_bytes_async(transfer->stream.get(), count, G_PRIORITY_DEFAULT, transfer->cancellable.get(),
                                        read, transfer);
    }

    static void read(GObject* source, GAsyncResult* result, gpointer data) {
        auto* transfer = static_cast<Transfer*>(data);
        GError* raw = nullptr;
        g_autoptr(GBytes) bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw);
        GErrorPtr error(raw);
        if (!bytes) {
            finish(transfer, std::nullopt);
            return;
        }
        gsize size = 0;
        const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Zero bytes marks the end of the stream. Passing true for drained skips the cancel, which
        // leaves libsoup free to reuse the connection.
        if (size == 0) {
            finish(transfer, std::move(transfer->response), true);
            return;
        }
        transfer->response.body.append(chunk, size);
        std::string& body = transfer->response.body;
        // Reachable only with refuse, since keepPrefix never asks for more than the limit. The
        // extra byte is cut off again, so the body keeps to its promised size.
        if (body.size() > transfer->limit) {
            body.resize(transfer->limit);
            transfer->response.overLimit = true;
            finish(transfer, std::move(transfer->response));
        } else if (body.size() == transfer->limit && transfer->cut == SiteIconLoader::Cut::keepPrefix) {
            finish(transfer, std::move(transfer->response));
        } else {
            readMore(transfer);
        }
    }
};

bool isWebScheme(const URL& address) {
    const auto scheme = address.schemeLowercased();
    return scheme == "http" || scheme == "https";
}

} // namespace

std::string SiteIconLoader::userAgent() { return SafariUserAgent::defaultAgent(); }

// The option list must end with a null pointer. The temporary agent string lives until the whole
// call has returned.
SiteIconLoader::SiteIconLoader(Executor& executor)
    : executor_(executor),
      session_(soup_session_new_with_options("timeout", timeoutSeconds, "idle-timeout", timeoutSeconds, "user-agent",
                                             userAgent().c_str(), nullptr)) {}

void SiteIconLoader::load(const URL& address, std::size_t limit, Cut cut,
                          const Glib::RefPtr<Gio::Cancellable>& cancellable, Done done) const {
    auto transfer = std::make_unique<Transfer>(limit, cut, std::move(done));
    if (cancellable) {
        // If the caller's cancellable is already cancelled, connecting runs cancelInner() at once
        // and returns 0. The send below then starts with a cancelled cancellable and fails through
        // sent() as usual.
        transfer->outer.reset(G_CANCELLABLE(g_object_ref(cancellable->gobj())));
        transfer->outerHandler = g_cancellable_connect(transfer->outer.get(), G_CALLBACK(Transfer::cancelInner),
                                                       transfer->cancellable.get(), nullptr);
    }
    g_autoptr(GUri) uri = isWebScheme(address) ? g_uri_parse(address.text().c_str(), GUriFlags(SOUP_HTTP_URI_FLAGS), nullptr) : nullptr;
    // A refused scheme, an unparsable address and an empty host all leave the message null and
    // share the failure path below.
    transfer->message.reset(uri && g_uri_get_host(uri) && *g_uri_get_host(uri) ? soup_message_new_from_uri("GET", uri)
                                                                               : nullptr);
    if (!transfer->message) {
        // Never inside load(). Dropped unrun only with the executor, which
        // frees the transfer.
        auto failing = std::make_shared<std::unique_ptr<Transfer>>(std::move(transfer));
        executor_.post([failing] { Transfer::finish(failing->release(), std::nullopt); });
        return;
    }
    // From here the pending operation carries the only pointer to the transfer, and finish() frees
    // it.
    Transfer* started = transfer.release();
    soup_session_send_async(session(), started->message.get(), G_PRIORITY_DEFAULT, started->cancellable.get(),
                            Transfer::sent, started);
}

} // namespace vellquin
