#include "Features/Icons/RemoteIconStore.hpp"

#include "Features/Icons/SiteIconImage.hpp"
#include "Features/Icons/SiteIconLoader.hpp"
#include "Storage/AtomicFile.hpp"
#include "Support/Observable.hpp"

#include <giomm/init.h>
#include <glib.h>

#include <deque>
#include <map>
#include <set>
#include <utility>

namespace vellquin {

struct RemoteIconStore::State : std::enable_shared_from_this<RemoteIconStore::State> {
    State(Executor& clock, std::optional<std::filesystem::path> directory)
        : clock(clock), directory(std::move(directory)), loader(std::make_shared<SiteIconLoader>(clock)) {
        // The wrappers need giomm set up; the app has done so, tests may not.
        Gio::init();
        cancellable = Gio::Cancellable::create();
    }

    Executor& clock;
    std::optional<std::filesystem::path> directory;
    // The store's HTTP session, with every load it starts.
    std::shared_ptr<const SiteIconLoader> loader;
    Observable<int> generation{0};
    // Kept for the life of the store.
    std::map<std::string, Image, std::less<>> images;
    std::map<std::string, Clock::time_point, std::less<>> failed;
    // Keys fetching or waiting for their turn, at most fetchesAtOnce +
    // fetchesWaiting; the waiting ones in the order they were asked.
    std::set<std::string, std::less<>> inFlight;
    std::size_t running = 0;
    Glib::RefPtr<Gio::Cancellable> cancellable;

    std::optional<std::filesystem::path> fileURL(std::string_view key) const;
    Image readFromDisk(std::string_view key) const;
    void writeToDisk(const Image& image, std::string_view key) const;

    using Fetch = std::function<void(Done)>;
    std::deque<std::pair<std::string, Fetch>> waiting;
    Image answer(const std::string& key, Fetching fetching, Fetch fetch);
    void startWaiting();
};

namespace {

std::filesystem::path folderFor(const std::optional<SupportDirectory>& directory) {
    if (directory) return directory->path() / "Icons";
    return std::filesystem::path(g_get_user_cache_dir()) / "Vellquin" / "Icons";
}

} // namespace

RemoteIconStore::RemoteIconStore(std::optional<SupportDirectory> directory, Executor& clock)
    : state_(std::make_shared<State>(clock, folderFor(directory))) {
    // A folder that cannot be made leaves the store working from memory:
    // every read then misses and every write fails quietly.
    AtomicFile::createDirectories(*state_->directory);
}

RemoteIconStore::~RemoteIconStore() { state_->cancellable->cancel(); }

int RemoteIconStore::generation() const { return state_->generation.value(); }
sigc::signal<void()>& RemoteIconStore::generationChanged() { return state_->generation.changed(); }
const std::optional<std::filesystem::path>& RemoteIconStore::directory() const { return state_->directory; }

std::optional<std::string> RemoteIconStore::siteKey(const URL& page) {
    if (!page.host() || page.host()->empty()) return std::nullopt;
    return "site:" + *page.host();
}

RemoteIconStore::Image RemoteIconStore::favicon(const URL& page, Fetching fetching) {
    const auto key = siteKey(page);
    if (!key) return {};
    auto cancellable = state_->cancellable;
    return state_->answer(*key, fetching, [loader = state_->loader, page, cancellable](Done done) {
        discover(loader, page, cancellable, std::move(done));
    });
}

bool RemoteIconStore::hasFailed(const URL& address) const {
    auto failure = state_->failed.find(address.text());
    return failure != state_->failed.end() && state_->clock.now() - failure->second < seconds(failureMemorySeconds);
}

RemoteIconStore::Image RemoteIconStore::image(const URL& address, Fetching fetching) {
    auto cancellable = state_->cancellable;
    return state_->answer(address.text(), fetching, [loader = state_->loader, address, cancellable](Done done) {
        download(loader, address, cancellable, std::move(done));
    });
}

// Memory, then the failure memory, then the disk, then the running fetch,
// then a new fetch: a key that failed within the hour is not even looked
// for on disk. A menu of many sites asks for all of them in one turn: a few
// are fetched at a time and a bounded number wait, in the order asked (the
// top of the menu first); a key asked while the queue is full is not kept,
// and is asked again when a drawing after a later fetch needs it.
RemoteIconStore::Image RemoteIconStore::State::answer(const std::string& key, Fetching fetching, Fetch fetch) {
    if (auto found = images.find(key); found != images.end()) return found->second;
    if (auto failure = failed.find(key);
        failure != failed.end() && clock.now() - failure->second < seconds(failureMemorySeconds))
        return {};
    if (Image image = readFromDisk(key)) {
        images[key] = image;
        return image;
    }
    if (fetching == Fetching::never) return {};
    if (inFlight.size() >= fetchesAtOnce + fetchesWaiting) return {};
    if (!inFlight.insert(key).second) return {};
    waiting.emplace_back(key, std::move(fetch));
    startWaiting();
    return {};
}

void RemoteIconStore::State::startWaiting() {
    while (running < fetchesAtOnce && !waiting.empty()) {
        std::string key = std::move(waiting.front().first);
        Fetch fetch = std::move(waiting.front().second);
        waiting.pop_front();
        ++running;
        std::weak_ptr<State> weak = weak_from_this();
        // The loads call back on a later turn, never inside the call.
        fetch([weak, key = std::move(key)](Image image) {
            auto state = weak.lock();
            if (!state || state->cancellable->is_cancelled()) return;
            --state->running;
            state->inFlight.erase(key);
            if (image) {
                state->images[key] = image;
                state->writeToDisk(image, key);
            } else {
                state->failed[key] = state->clock.now();
            }
            state->startWaiting();
            state->generation.set(state->generation.value() + 1);
        });
    }
}

std::size_t RemoteIconStore::fetchesUnderWay() const { return state_->inFlight.size(); }

// File names are the SHA-256 of the key: keys that differ in any way never
// share a file, and no key can name a path outside the folder.
std::optional<std::filesystem::path> RemoteIconStore::State::fileURL(std::string_view key) const {
    if (!directory) return std::nullopt;
    g_autofree gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                                           reinterpret_cast<const guchar*>(key.data()), key.size());
    return *directory / (std::string(digest) + ".png");
}

std::optional<std::filesystem::path> RemoteIconStore::fileURL(std::string_view key) const {
    return state_->fileURL(key);
}

RemoteIconStore::Image RemoteIconStore::State::readFromDisk(std::string_view key) const {
    const auto file = fileURL(key);
    if (!file) return {};
    const auto read = AtomicFile::read(*file);
    if (read.kind != AtomicFile::ReadResult::Kind::bytes) return {};
    return SiteIconImage::decode(read.bytes);
}

void RemoteIconStore::State::writeToDisk(const Image& image, std::string_view key) const {
    const auto file = fileURL(key);
    if (!file) return;
    // A failure leaves the image in memory only.
    if (const auto bytes = SiteIconImage::png(image)) AtomicFile::write(*file, *bytes);
}

} // namespace vellquin
