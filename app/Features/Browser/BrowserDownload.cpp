#include "Features/Browser/BrowserDownload.hpp"

#include "Support/NumberText.hpp"

#include <utility>

namespace vellquin {

BrowserDownload::BrowserDownload(WebKitDownload* download, std::string name)
    : id_(UUID::random()), name_(std::move(name)) {
    if (download) {
        download_ = WEBKIT_DOWNLOAD(g_object_ref(download));
        followProgress();
    }
}

BrowserDownload::~BrowserDownload() { letGo(); }

void BrowserDownload::followProgress() {
    readProgress();
    progressHandler_ = g_signal_connect(download_, "notify::estimated-progress",
                                        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                            static_cast<BrowserDownload*>(self)->readProgress();
                                        }),
                                        this);
}

void BrowserDownload::readProgress() {
    fraction_.set(webkit_download_get_estimated_progress(download_));
    WebKitURIResponse* response = webkit_download_get_response(download_);
    hasLength_.set(response && webkit_uri_response_get_content_length(response) > 0);
}

void BrowserDownload::letGo() {
    if (!download_) return;
    if (progressHandler_) g_signal_handler_disconnect(download_, progressHandler_);
    progressHandler_ = 0;
    g_object_unref(std::exchange(download_, nullptr));
}

std::string BrowserDownload::statusText(const State& state, double fraction, bool hasLength) {
    if (const auto* failure = std::get_if<Failed>(&state)) return failure->message;
    if (std::holds_alternative<Finished>(state)) return "Done";
    if (std::holds_alternative<Cancelled>(state)) return "Stopped";
    if (!hasLength) return "Downloading\u2026";
    std::string text = NumberText::rounded(fraction * 100);
    text += '%';
    return text;
}

std::string BrowserDownload::status() const { return statusText(state(), fraction(), hasLength()); }

void BrowserDownload::cancel() {
    if (!isRunning()) return;
    state_.set(Cancelled{});
    if (download_) webkit_download_cancel(download_);
    letGo();
}

void BrowserDownload::failed(std::string message) {
    if (!std::holds_alternative<Cancelled>(state())) state_.set(Failed{std::move(message)});
    letGo();
}

void BrowserDownload::finished(std::optional<URL> file) {
    state_.set(Finished{});
    if (file) {
        std::string path = file->path();
        auto slash = path.find_last_of('/');
        std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!last.empty()) name_.set(std::move(last));
    }
    fileURL_.set(std::move(file));
    letGo();
}

} // namespace vellquin
