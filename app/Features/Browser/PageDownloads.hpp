#pragma once
// A page's downloads: each session hands its downloads to the page of their
// view, whose list decides the destination (later, when it asks), keeps a
// BrowserDownload per download and marks it finished, failed or stopped.
// Files go to the Downloads folder under the suggested name's last
// component and never replace a file there; a name handed to a running
// download counts as taken until it ends. A place the person confirms in
// the save panel may replace what lies there.
//
// Owned by its page and used on the main thread; the engine's reports on a
// download hold the list weakly. `list` notifies on every write.

#include "Features/Browser/BrowserDownload.hpp"
#include "Support/Observable.hpp"
#include "UI/Dialogs.hpp"

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellquin {

// The destinations given to running downloads, by download, until each
// ends: one for a browser module's pages, so no two of its downloads are
// given one name.
struct DownloadNames {
    std::unordered_map<WebKitDownload*, std::string> reserved;
    bool isReserved(const std::filesystem::path& path) const;
};

class PageDownloads {
public:
    struct Port {
        // Whether a download asks where to save.
        std::function<bool()> asksWhereToSave;
        // Shows the save panel for the page; `saved` gets the answer.
        std::function<void(const Dialogs::Save&, std::function<void(std::optional<Dialogs::Saved>)>)> saveFile;
        // The names the page's host has given to running downloads.
        std::function<std::shared_ptr<DownloadNames>()> names;
    };

    explicit PageDownloads(Port port) : port_(std::move(port)) {}
    PageDownloads(const PageDownloads&) = delete;
    PageDownloads& operator=(const PageDownloads&) = delete;

    // `self` is this object, alive as long as its page.
    void start(std::weak_ptr<PageDownloads> self) { self_ = std::move(self); }
    // Stops what runs and empties the list.
    void end();

    // Newest first; notifies on every write.
    const std::vector<std::shared_ptr<BrowserDownload>>& list() const { return list_.value(); }
    void setList(std::vector<std::shared_ptr<BrowserDownload>> list) {
        list_.update([&](auto& value) { value = std::move(list); });
    }
    sigc::signal<void()>& listChanged() { return list_.changed(); }
    // The running downloads by their engine download.
    std::unordered_map<WebKitDownload*, std::shared_ptr<BrowserDownload>>& inFlight() { return inFlight_; }

    // Follows an engine download from the page's view.
    void adopt(WebKitDownload* download);
    // Follows an engine download under a name, newest first; past 20
    // entries the oldest one that has ended goes.
    std::shared_ptr<BrowserDownload> track(WebKitDownload* download, std::string name);
    std::shared_ptr<BrowserDownload> item(WebKitDownload* download) const;
    // Keeps only the running entries, in their order.
    void clearFinished();

    // The free place in the Downloads folder for a suggested name; none
    // without a writable Downloads folder.
    static std::optional<std::filesystem::path> downloadsDestination(const std::string& suggested,
                                                                     const DownloadNames& taken);
    // Where the save panel opens: the Downloads folder when it exists, else
    // the home folder.
    static std::string saveFolder();
    // The first free name in the folder for the suggested name's last
    // component (DownloadName): the name, else the stem, a space, a counter
    // from 2 and the extension. A name a running download was given counts
    // as taken.
    static std::filesystem::path freeDestination(const std::filesystem::path& folder, const std::string& suggested,
                                                 const DownloadNames& taken);

private:
    bool decideDestination(WebKitDownload* download, const char* suggested);
    void ended(WebKitDownload* download, const GError* error);

    // The host's names, else the list's own.
    std::shared_ptr<DownloadNames> names() const;

    Port port_;
    std::shared_ptr<DownloadNames> ownNames_ = std::make_shared<DownloadNames>();
    std::weak_ptr<PageDownloads> self_;
    Observable<std::vector<std::shared_ptr<BrowserDownload>>> list_;
    std::unordered_map<WebKitDownload*, std::shared_ptr<BrowserDownload>> inFlight_;
};

} // namespace vellquin
