#pragma once
// The title of a web page, for naming a new web shortcut: the beginning of
// the page is loaded and its <title> read (PageTitleReader). Only http and
// https addresses are loaded; anything else answers nothing at once.
//
// Loads go through the libsoup session of their PageTitle (its owner, the
// opening module, hands it to the editors that name shortcuts): nothing
// kept on disk and no cookie jar (no account's cookies are sent), no
// content sniffing, the app's user agent (the one its pages send), and an
// I/O time-out of 8 s.
// Each request asks for "Accept: text/html" and "Range: bytes=0-65535". The
// answer's status and type make no difference (an error page's title is a
// title). The body is streamed and reading stops at PageTitleReader's byte
// limit, so a server that ignores the range and sends without end is not
// read to its end. A load still going after 60 s on the caller's clock is
// cancelled.
//
// The completion runs exactly once, on the main loop, with the title or
// nothing (a failed, timed-out or cancelled load, no title). Nothing is
// logged. Main thread only.

#include "Platform/GObjectPtr.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"

#include <functional>
#include <optional>
#include <string>

#include <memory>

typedef struct _GCancellable GCancellable;
typedef struct _SoupSession SoupSession;

namespace vellquin {

class PageTitle {
public:
    using Completion = std::function<void(std::optional<std::string>)>;
    using Fetch = std::function<void(const URL&, Executor&, Completion, GCancellable*)>;

    static constexpr unsigned sessionTimeoutSeconds = 8;
    static constexpr double requestTimeout = 60;
    static constexpr const char* accept = "text/html";
    static constexpr const char* range = "bytes=0-65535";

    PageTitle();
    PageTitle(const PageTitle&) = delete;
    PageTitle& operator=(const PageTitle&) = delete;

    // Cancelling `cancellable` (when given) ends the load with nothing.
    void fetch(const URL& address, Executor& clock, Completion completion, GCancellable* cancellable = nullptr) const;
    // fetch() as a function that holds `titles`.
    static Fetch fetcher(std::shared_ptr<const PageTitle> titles);

    // The session every fetch of this object uses.
    SoupSession* session() const { return session_.get(); }

private:
    GObjectPtr<SoupSession> session_;
};

} // namespace vellquin
