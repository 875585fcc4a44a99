/*
 * Loads the start of a web page without blocking and passes its title, or nothing, to a
 * completion. fetch() makes a Load on the heap and starts the request; didSend() takes the
 * answer's stream, then readMore() and didRead() alternate until the body ends, the byte limit is
 * reached or a read fails. The caller's cancellable and the deadline both act through the Load's
 * own cancellable, which makes the pending step fail, so a started load ends in finish() from one
 * of its callbacks.
 */
#include "Features/Opening/PageTitle.hpp"

#include "Browsing/PageTitleReader.hpp"
#include "Library/URLTarget.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Support/SafariUserAgent.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vellquin {

namespace {

using CancellablePtr = std::shared_ptr<GCancellable>;

// Shared rather than singly owned, because the deadline's timer keeps a share besides the Load's.
CancellablePtr newCancellable() { return CancellablePtr(g_cancellable_new(), GObjectUnref()); }

// One load in flight; deletes itself when it answers.
struct Load {
    // GIO gets the Load as a raw pointer. One send or read is pending at a time, and only its
    // callback may call finish(); freeing the Load earlier would leave that callback a dangling
    // pointer.
    PageTitle::Completion completion;
    CancellablePtr cancellable = newCancellable();
    GObjectPtr<GCancellable> outside;
    gulong outsideHandler = 0;
    // Bounds the whole load, while the session's time-out bounds single waits: a server sending
    // one byte every 5 s never reaches the 8 s limit, but is cut off at 60 s.
    Scheduled deadline;
    GObjectPtr<GInputStream> stream;
    std::string body;
    std::array<char, 16384> buffer{};

    ~Load() {
        deadline.cancel();
        // The handler id is 0 when the caller's cancellable was cancelled before connecting, and
        // disconnecting 0 does nothing. Otherwise the handler must go before the cancellable it
        // points to is released.
        if (outside) g_cancellable_disconnect(outside.get(), outsideHandler);
    }

    void finish(std::optional<std::string> title) {
        if (stream) {
            // Closing early drops the connection; nothing waits for it. The
            // reference goes to the close's answer.
            g_input_stream_close_async(stream.release(), G_PRIORITY_DEFAULT, nullptr, &closed, nullptr);
        }
        // The completion is moved out first because the delete destroys the member. Running it
        // last means it finds the Load, its timer and its handler already gone.
        Completion done = std::move(completion);
        delete this;
        done(std::move(title));
    }

    using Completion = PageTitle::Completion;

    void readMore() {
        // Never asks for more than the limit leaves: with 1,000 bytes to go, room is 1,000, not
        // 16,384. didRead() stops at the limit, so room is not 0 here, which would look like the
        // end of the body.
        const std::size_t room = std::min(buffer.size(), PageTitleReader::bodyLimit - body.size());
        g_input_stream_read_async(stream.get(), buffer.data(), room, G_PRIORITY_DEFAULT, cancellable.get(), &didRead, this);
    }

    static void closed(GObject* source, GAsyncResult* result, gpointer) {
        // The stream the load let go of when it closed it.
        GObjectPtr<GObject> owned(source);
        g_input_stream_close_finish(G_INPUT_STREAM(source), result, nullptr);
    }

    static void didSend(GObject* source, GAsyncResult* result, gpointer data) {
        auto* load = static_cast<Load*>(data);
        GObjectPtr<GInputStream> stream(soup_session_send_finish(SOUP_SESSION(source), result, nullptr));
        if (!stream) {
            load->finish(std::nullopt);
            return;
        }
        load->stream = std::move(stream);
        load->readMore();
    }

    static void didRead(GObject* source, GAsyncResult* result, gpointer data) {
        auto* load = static_cast<Load*>(data);
        const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
        // Tested before the cast below, which would turn -1 into a huge length.
        if (count < 0) {
            load->finish(std::nullopt);
            return;
        }
        load->body.append(load->buffer.data(), static_cast<std::size_t>(count));
        // A count of 0 is the end of the body. Short reads are normal, so the title is looked for
        // once, in all that was gathered.
        if (count == 0 || load->body.size() >= PageTitleReader::bodyLimit) {
            load->finish(PageTitleReader::title(load->body));
            return;
        }
        load->readMore();
    }

    static void outsideCancelled(GCancellable*, gpointer data) {
        g_cancellable_cancel(static_cast<GCancellable*>(data));
    }
};

} // namespace

// No cookie jar, cache or sniffer is added, so nothing is kept or sniffed.
PageTitle::PageTitle()
    : session_(soup_session_new_with_options("timeout", sessionTimeoutSeconds, "user-agent",
                                             SafariUserAgent::defaultAgent().c_str(), nullptr)) {}

PageTitle::Fetch PageTitle::fetcher(std::shared_ptr<const PageTitle> titles) {
    return [titles = std::move(titles)](const URL& address, Executor& clock, Completion completion,
                                        GCancellable* cancellable) {
        titles->fetch(address, clock, std::move(completion), cancellable);
    };
}

void PageTitle::fetch(const URL& address, Executor& clock, Completion completion, GCancellable* cancellable) const {
    if (!URLTarget::supportsPopover(address)) {
        completion(std::nullopt);
        return;
    }
    GObjectPtr<SoupMessage> owned(soup_message_new(SOUP_METHOD_GET, address.text().c_str()));
    SoupMessage* message = owned.get();
    if (!message) {
        completion(std::nullopt);
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    soup_message_headers_replace(headers, "Accept", accept);
    soup_message_headers_replace(headers, "Range", range);

    auto* load = new Load{};
    load->completion = std::move(completion);
    if (cancellable) {
        load->outside.reset(G_CANCELLABLE(g_object_ref(cancellable)));
        // Called at once when it is cancelled already.
        load->outsideHandler =
            g_cancellable_connect(cancellable, G_CALLBACK(&Load::outsideCancelled), load->cancellable.get(), nullptr);
    }
    // The timer holds the cancellable, not the load, so it is safe to fire
    // after the load answered.
    load->deadline = clock.postAfter(seconds(requestTimeout), [weakless = load->cancellable] {
        g_cancellable_cancel(weakless.get());
    });
    // From here the callbacks own the Load. Even if it is cancelled already, the answer comes
    // later through didSend(), not before fetch() returns.
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, load->cancellable.get(), &Load::didSend, load);
}

} // namespace vellquin
