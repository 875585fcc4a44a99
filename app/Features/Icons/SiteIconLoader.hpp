#pragma once
// One GET of a web-site icon or of the page that names it, through the
// loader's libsoup session, which its loads share (the icon store owns the
// loader): no cookie jar and no disk cache (nothing is kept), a 10 s
// time-out, and the app's "User-Agent" (the one its pages send).
//
// Only http and https are loaded; any other scheme (file:, data:, ...)
// ends as a failed load. The body is streamed and never read past its
// limit: with Cut::refuse a body longer than the limit (by its
// Content-Length, or once one byte more has arrived) ends the load as
// refused; with Cut::keepPrefix the load ends with the first `limit`
// bytes. Either way the transfer is then cancelled, which closes the
// connection instead of draining the rest.
//
// The callback runs exactly once, on the main context, never inside
// load(): also when `cancellable` is cancelled (then as a failed load). A
// load that cannot start answers through the executor.

#include "Platform/GObjectPtr.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"

#include <giomm/cancellable.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

typedef struct _SoupSession SoupSession;

namespace vellquin {

class SiteIconLoader {
public:
    enum class Cut { refuse, keepPrefix };

    struct Response {
        unsigned status = 0; // the HTTP status
        std::string body;    // at most the limit
        bool overLimit = false;
    };

    // None for a failed load (refused scheme, transfer error, time-out,
    // cancellation).
    using Done = std::function<void(std::optional<Response>)>;

    // Makes the session; the executor must outlive the loader.
    explicit SiteIconLoader(Executor& executor);
    SiteIconLoader(const SiteIconLoader&) = delete;
    SiteIconLoader& operator=(const SiteIconLoader&) = delete;

    void load(const URL& address, std::size_t limit, Cut cut, const Glib::RefPtr<Gio::Cancellable>& cancellable,
              Done done) const;

    // The session the loads share (main thread).
    SoupSession* session() const { return session_.get(); }

    // The agent pages send by default (SafariUserAgent::defaultAgent), so
    // sites answer as they do for the page.
    static std::string userAgent();

    // Seconds a load may wait for the server.
    static constexpr unsigned timeoutSeconds = 10;

private:
    Executor& executor_;
    GObjectPtr<SoupSession> session_;
};

} // namespace vellquin
