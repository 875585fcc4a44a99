/*
 * Takes engine downloads from their first report to their end. Adopting a download connects
 * handlers; the engine then asks for a destination, which creates the list entry and either picks
 * a free name in the Downloads folder or asks the person. The end report settles the entry and
 * drops it from the in-flight map, while the entry stays in the visible list. Chosen paths are
 * reserved in a names table that can be shared with other lists, and the handlers release them
 * even when this list is gone.
 */
#include "Features/Browser/PageDownloads.hpp"

#include "Platform/Log.hpp"
#include "Support/DownloadName.hpp"

#include <giomm/file.h>
#include <glib/gstdio.h>
#include <gtkmm/dialog.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace vellquin {

namespace {

constexpr std::size_t keptDownloads = 20;

// What the download's handlers answer to: the list, held weakly, and the
// names, which must let the download's go even when the list is gone.
struct Following {
    std::weak_ptr<PageDownloads> list;
    std::shared_ptr<DownloadNames> names;

    void release(WebKitDownload* download) const { names->reserved.erase(download); }
};

void connectDownload(WebKitDownload* download, const char* signal, GCallback callback, const Following& following) {
    // Every connection owns its own copy of `following`, freed by the destroy callback when the
    // handler is disconnected or the download goes.
    g_signal_connect_data(download, signal, callback, new Following(following),
                          +[](gpointer data, GClosure*) { delete static_cast<Following*>(data); }, GConnectFlags(0));
}

std::optional<URL> fileURL(const char* path) {
    if (!path) return std::nullopt;
    g_autofree char* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri) return std::nullopt;
    return URL::parse(uri);
}

std::string lastComponent(const char* path) {
    if (!path) return "?";
    return fs::path(path).filename().string();
}

} // namespace

// Compares whole paths as text, so the same file name in another folder is not taken.
bool DownloadNames::isReserved(const fs::path& path) const {
    return std::any_of(reserved.begin(), reserved.end(), [&](const auto& entry) { return entry.second == path.string(); });
}

fs::path PageDownloads::freeDestination(const fs::path& folder, const std::string& suggested, const DownloadNames& taken) {
    const std::string name = DownloadName::base(suggested);
    fs::path candidate = folder / name;
    std::error_code error;
    // With "report.pdf" on disk and "report 2.pdf" reserved, the counter goes to 3 and "report
    // 3.pdf" is returned. symlink_status looks at the link itself, so a dangling link also counts
    // as taken.
    for (unsigned counter = 2; fs::exists(fs::symlink_status(candidate, error)) || taken.isReserved(candidate); ++counter) {
        candidate = folder / DownloadName::numbered(name, counter);
    }
    return candidate;
}

std::optional<fs::path> PageDownloads::downloadsDestination(const std::string& suggested, const DownloadNames& taken) {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // An unset or unwritable folder gives no destination, which makes decideDestination ask
    // instead.
    if (!folder || ::access(folder, W_OK) != 0) return std::nullopt;
    return freeDestination(folder, suggested, taken);
}

std::string PageDownloads::saveFolder() {
    std::error_code error;
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (folder && fs::is_directory(folder, error)) return folder;
    return g_get_home_dir();
}

// --- Following

std::shared_ptr<DownloadNames> PageDownloads::names() const {
    std::shared_ptr<DownloadNames> host = port_.names ? port_.names() : nullptr;
    // A host without shared names leaves the list to avoid clashes among its own downloads only.
    return host ? host : ownNames_;
}

void PageDownloads::adopt(WebKitDownload* download) {
    // The list is held weakly so that a running download does not keep it alive; the names are
    // held strongly so that a reservation can still be released after it.
    const Following following{self_, names()};
    connectDownload(download, "decide-destination",
                    G_CALLBACK(+[](WebKitDownload* download, const char* suggested, gpointer data) -> gboolean {
                        if (auto list = static_cast<Following*>(data)->list.lock())
                            return list->decideDestination(download, suggested);
                        // With the list gone nobody can choose a place, so the download is
                        // cancelled. TRUE tells the engine that the request was handled.
                        webkit_download_cancel(download);
                        return TRUE;
                    }),
                    following);
    connectDownload(download, "failed", G_CALLBACK(+[](WebKitDownload* download, GError* error, gpointer data) {
                        auto* following = static_cast<Following*>(data);
                        // Released before the list is looked up: otherwise a download that
                        // outlives its page would keep its name taken.
                        following->release(download);
                        if (auto list = following->list.lock()) list->ended(download, error);
                    }),
                    following);
    connectDownload(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer data) {
                        auto* following = static_cast<Following*>(data);
                        following->release(download);
                        if (auto list = following->list.lock()) list->ended(download, nullptr);
                    }),
                    following);
}

void PageDownloads::end() {
    for (const auto& download : list()) {
        if (download->isRunning()) download->cancel();
    }
    setList({});
    // Reports that come after this find no entry, so they cannot change the emptied list.
    inFlight_.clear();
}

// --- The list

std::shared_ptr<BrowserDownload> PageDownloads::track(WebKitDownload* download, std::string name) {
    auto entry = std::make_shared<BrowserDownload>(download, std::move(name));
    list_.update([&](auto& list) {
        list.insert(list.begin(), entry);
        if (list.size() <= keptDownloads) return;
        // Searches from the back, where the oldest entries are. Running ones are passed over, so
        // with 21 running downloads nothing is removed and the list grows past the limit.
        auto oldestEnded = std::find_if(list.rbegin(), list.rend(), [](const auto& item) { return !item->isRunning(); });
        // A reverse iterator's base() points one element further on; stepping once first makes it
        // name the found entry itself.
        if (oldestEnded != list.rend()) list.erase(std::next(oldestEnded).base());
    });
    // An entry without an engine download is listed but cannot be found through item().
    if (download) inFlight_[download] = entry;
    return entry;
}

std::shared_ptr<BrowserDownload> PageDownloads::item(WebKitDownload* download) const {
    auto found = inFlight_.find(download);
    return found == inFlight_.end() ? nullptr : found->second;
}

void PageDownloads::clearFinished() {
    list_.update([](auto& list) {
        std::erase_if(list, [](const auto& item) { return !item->isRunning(); });
    });
}

// --- The engine's reports

bool PageDownloads::decideDestination(WebKitDownload* download, const char* suggested) {
    std::string name = DownloadName::base(suggested ? suggested : "");
    std::shared_ptr<BrowserDownload> entry = track(download, name);
    // When no question is wanted but the Downloads folder cannot be used, control falls through to
    // the save panel.
    if (!port_.asksWhereToSave()) {
        std::shared_ptr<DownloadNames> taken = names();
        if (std::optional<fs::path> destination = downloadsDestination(name, *taken)) {
            entry->rename(destination->filename().string());
            // The file may not be on disk yet, so without this entry a second download of the same
            // name could be given the same path.
            taken->reserved[download] = destination->string();
            // Closes the gap between the check and the write: a file that appears there meanwhile
            // is not replaced.
            webkit_download_set_allow_overwrite(download, FALSE);
            webkit_download_set_destination(download, destination->c_str());
            return TRUE;
        }
    }
    g_object_ref(download);
    // The answer may come much later, so a reference keeps the engine's object alive until the
    // callback is destroyed.
    std::shared_ptr<WebKitDownload> held(download, [](WebKitDownload* d) { g_object_unref(d); });
    Dialogs::Save ask;
    ask.title = "Save Download";
    ask.suggestedName = name;
    ask.startFolder = saveFolder();
    // Captures the download and its entry but not the list, so the answer may arrive after the
    // list has gone.
    port_.saveFile(ask, [held, entry](std::optional<Dialogs::Saved> saved) {
        std::string path = saved && saved->file ? saved->file->get_path() : std::string();
        // The path is empty when the panel was dismissed or the chosen file has no local path. The
        // entry may also have ended while the panel was open, and then no destination may be set.
        if (path.empty() || !entry->isRunning()) {
            // The engine gives up a download that gets no destination.
            entry->cancel();
            return;
        }
        entry->rename(fs::path(path).filename().string());
        // The person chose this place, and the panel asked before replacing.
        webkit_download_set_allow_overwrite(held.get(), TRUE);
        webkit_download_set_destination(held.get(), path.c_str());
    });
    // TRUE without a destination yet: the engine waits until one is set or the download is
    // cancelled.
    return TRUE;
}

void PageDownloads::ended(WebKitDownload* download, const GError* error) {
    std::shared_ptr<BrowserDownload> entry = item(download);
    if (error) {
        // A person's own stop is no fault.
        const bool stopped = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        if (stopped) {
            Log::browser().info(std::string("download stopped: ") + error->message);
        } else {
            Log::browser().error(std::string("download failed: ") + error->message);
        }
        if (entry) {
            if (stopped) {
                entry->stopped();
            } else {
                entry->failed(error->message);
            }
        }
    } else {
        // The engine reports "finished" after a failure too; by then the
        // entry is no longer in flight.
        if (!entry) return;
        const char* destination = webkit_download_get_destination(download);
        Log::browser().info("download finished: " + lastComponent(destination));
        entry->finished(fileURL(destination));
    }
    // Erased last, after the entry is settled; this is what makes a "finished" that follows a
    // failure return early above.
    inFlight_.erase(download);
}

} // namespace vellquin
