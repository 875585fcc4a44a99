/*
 * Keeps the icon directory and an observable generation number, and derives a site's key from a
 * page's host. The constructor settles the directory once, and directory() hands out a reference
 * to that value. generation() and generationChanged() use the same observable, so polling and
 * listening follow one number.
 */
#include "Features/MenuBar/RemoteIconStore.hpp"

#include "Support/Observable.hpp"

#include <glib.h>

namespace vellquin {

struct RemoteIconStore::State {
    State(Executor& c, std::optional<std::filesystem::path> d) : clock(c), directory(std::move(d)) {}
    Executor& clock;
    std::optional<std::filesystem::path> directory;
    Observable<int> generation{0};
};

// Either branch yields a path: "Icons" under the given directory, or "Vellquin/Icons" under the
// user's cache. The path is only composed here, not created on disk.
RemoteIconStore::RemoteIconStore(std::optional<SupportDirectory> directory, Executor& clock)
    : state_(std::make_shared<State>(
          clock, directory ? std::optional(directory->path() / "Icons")
                           : std::optional(std::filesystem::path(g_get_user_cache_dir()) / "Vellquin" / "Icons"))) {}

RemoteIconStore::~RemoteIconStore() = default;

int RemoteIconStore::generation() const { return state_->generation.value(); }
sigc::signal<void()>& RemoteIconStore::generationChanged() { return state_->generation.changed(); }

RemoteIconStore::Image RemoteIconStore::favicon(const URL&, Fetching) { return {}; }
RemoteIconStore::Image RemoteIconStore::image(const URL&, Fetching) { return {}; }

const std::optional<std::filesystem::path>& RemoteIconStore::directory() const { return state_->directory; }
std::optional<std::filesystem::path> RemoteIconStore::fileURL(std::string_view) const { return std::nullopt; }
// Pages of one host share a key, whatever their path: host "example.org" gives "site:example.org".
// A missing or empty host gives none, so such pages never meet under a bare "site:".
std::optional<std::string> RemoteIconStore::siteKey(const URL& page) {
    if (!page.host() || page.host()->empty()) return std::nullopt;
    return "site:" + *page.host();
}
std::vector<URL> RemoteIconStore::iconLinks(std::string_view, const URL&) { return {}; }
std::optional<std::string> RemoteIconStore::attribute(std::string_view, std::string_view) { return std::nullopt; }

} // namespace vellquin
