#pragma once
// Images that come from the network: a web site's own icon (for a web-page
// shortcut without an icon of its own) and a picture whose address an icon
// override names. A lookup answers at once from memory or from the disk
// cache, or answers nothing for now and fetches in the background; when a
// fetch ends, successful or not, `generation` rises by one and every drawer
// of icons asks again. Failed keys are retried after an hour at the
// earliest, and one key is never fetched twice at a time. A few keys are
// fetched at a time and a bounded number wait their turn in the order
// asked; a key asked while that queue is full is not kept (a menu of
// 20,000 sites asks for every one in one turn) and is fetched when asked
// again after a later fetch.
//
// Keys: "site:" + the page address's host (as written, percent-encoded) for
// a site, the address's text for a picture.
//
// Disk cache, one PNG per key, never expired:
//
//   $XDG_CACHE_HOME/Vellquin/Icons/    (~/.cache/Vellquin/Icons/), 0700
//     <SHA-256 of the key, lower-case hex>.png     0600, written atomically
//
// A store made with a support folder keeps them in that folder's "Icons".
// Files that do not decode are passed over (and written again after the
// next successful fetch).
//
// Only http and https are ever loaded, through one shared libsoup session
// (no cookies, no disk cache, 10 s time-out). Bodies are streamed and cut
// at their limits rather than read whole.
//
// Main thread only. The store owns a Gio::Cancellable that its destructor
// cancels; its callbacks hold its state weakly.

#include "Storage/SupportDirectory.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"

#include <cairomm/surface.h>
#include <giomm/cancellable.h>
#include <sigc++/sigc++.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class SiteIconLoader;

class RemoteIconStore {
public:
    // The Linux form of a decoded picture.
    using Image = Cairo::RefPtr<Cairo::ImageSurface>;

    // Whether a lookup may start a fetch. A shortcut that is only proposed
    // (under review, not yet in the library) looks up with `never`: it gets
    // what the caches hold and nothing is loaded for it.
    enum class Fetching { allowed, never };

    // The limits of the loading half.
    static constexpr std::size_t largestPictureBody = 524288;
    static constexpr std::size_t scannedPageBytes = 200000;
    // Seconds a failed key waits before it is tried again.
    static constexpr double failureMemorySeconds = 3600;
    // Keys fetched at a time, and keys waiting for their turn.
    static constexpr std::size_t fetchesAtOnce = 4;
    static constexpr std::size_t fetchesWaiting = 64;

    // `directory`: the support folder whose "Icons" subfolder holds the
    // files; none for the user's cache folder ($XDG_CACHE_HOME/Vellquin).
    // `clock` gives the time of failures (a ManualExecutor in tests).
    explicit RemoteIconStore(std::optional<SupportDirectory> directory, Executor& clock);
    ~RemoteIconStore();
    RemoteIconStore(const RemoteIconStore&) = delete;
    RemoteIconStore& operator=(const RemoteIconStore&) = delete;

    // Rises by one after every fetch that ends. Observers connect to
    // generationChanged() and ask for their images again.
    int generation() const;
    sigc::signal<void()>& generationChanged();

    // The icon of the page's web site, or none for now. A page address
    // without a host answers none and fetches nothing.
    Image favicon(const URL& page, Fetching fetching = Fetching::allowed);
    // The picture at the address, or none for now.
    Image image(const URL& address, Fetching fetching = Fetching::allowed);

    // The picture at the address failed to load within the last hour.
    bool hasFailed(const URL& address) const;

    // Keys being fetched or waiting for their turn.
    std::size_t fetchesUnderWay() const;

    // The cache folder, none when the store keeps memory only.
    const std::optional<std::filesystem::path>& directory() const;
    // The file a key is kept in; none without a cache folder.
    std::optional<std::filesystem::path> fileURL(std::string_view key) const;

    // The key of a page's site, none when the address has no host.
    static std::optional<std::string> siteKey(const URL& page);


private:
    struct State;
    using Done = std::function<void(Image)>;
    // The two fetches behind the lookups. Both call back exactly once, on
    // the main context and never inside the call, with the image or null;
    // neither touches the store.
    // One picture file: an http(s) answer with a 2xx status and a body of at
    // most largestPictureBody bytes that decodes as an image.
    static void download(std::shared_ptr<const SiteIconLoader> loader, const URL& address,
                         const Glib::RefPtr<Gio::Cancellable>& cancellable, Done done);
    // A site's icon: the page's icon links (SiteIconLinks), best first, then "/favicon.ico"
    // of the site, each tried as download() does, one after the other.
    static void discover(std::shared_ptr<const SiteIconLoader> loader, const URL& page,
                         const Glib::RefPtr<Gio::Cancellable>& cancellable, Done done);

    std::shared_ptr<State> state_;
};

} // namespace vellquin
