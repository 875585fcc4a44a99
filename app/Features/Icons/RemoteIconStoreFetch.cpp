// The loading half of the icon store: finding a site's icon through its
// page, and accepting one picture.

#include "Features/Icons/RemoteIconStore.hpp"

#include "Features/Icons/SiteIconImage.hpp"
#include "Features/Icons/SiteIconLoader.hpp"
#include "Links/SiteIconLinks.hpp"

#include <memory>

namespace vellquin {

namespace {

// Null unless the answer is a whole 2xx body within the limit that decodes.
RemoteIconStore::Image accepted(const std::optional<SiteIconLoader::Response>& response) {
    if (!response || response->overLimit) return {};
    if (response->status < 200 || response->status > 299) return {};
    return SiteIconImage::decode(response->body);
}

struct CandidateRun {
    std::vector<URL> candidates;
    std::size_t next = 0;
    Glib::RefPtr<Gio::Cancellable> cancellable;
    std::function<void(RemoteIconStore::Image)> done;
};

// One candidate after the other; the first accepted picture ends the run.
void tryNext(std::shared_ptr<CandidateRun> run) {
    if (run->next >= run->candidates.size() || (run->cancellable && run->cancellable->is_cancelled())) {
        run->done({});
        return;
    }
    const URL candidate = run->candidates[run->next++];
    SiteIconLoader::load(candidate, RemoteIconStore::largestPictureBody, SiteIconLoader::Cut::refuse,
                         run->cancellable, [run](std::optional<SiteIconLoader::Response> response) {
                             if (auto image = accepted(response)) {
                                 run->done(image);
                                 return;
                             }
                             tryNext(run);
                         });
}

} // namespace

void RemoteIconStore::download(const URL& address, const Glib::RefPtr<Gio::Cancellable>& cancellable, Done done) {
    SiteIconLoader::load(address, largestPictureBody, SiteIconLoader::Cut::refuse, cancellable,
                         [done = std::move(done)](std::optional<SiteIconLoader::Response> response) {
                             done(accepted(response));
                         });
}

void RemoteIconStore::discover(const URL& page, const Glib::RefPtr<Gio::Cancellable>& cancellable, Done done) {
    auto run = std::make_shared<CandidateRun>();
    run->cancellable = cancellable;
    run->done = std::move(done);
    // The page's status is not looked at: an error page may still name the
    // site's icons.
    SiteIconLoader::load(page, scannedPageBytes, SiteIconLoader::Cut::keepPrefix, cancellable,
                         [run, page](std::optional<SiteIconLoader::Response> response) {
                             if (response) {
                                 run->candidates =
                                     SiteIconLinks::iconLinks(SiteIconLinks::pageText(response->body), page);
                             }
                             if (auto last = SiteIconLinks::resolved("/favicon.ico", page)) {
                                 run->candidates.push_back(*last);
                             }
                             tryNext(run);
                         });
}

} // namespace vellquin
