/*
 * Carries one WebKit download from its start to its end state and offers its progress to
 * observers. While it runs, the engine's progress signal feeds the fraction and the length flag.
 * cancel, stopped, failed and finished set the end state first and then let go of the engine's
 * object, which also cuts the signal, so the handler's raw pointer to this object is not used
 * after it is gone. Showing the file is asynchronous and carries its own copy of the address, so
 * it does not depend on this object's life.
 */
#include "Features/Browser/BrowserDownload.hpp"

#include "Platform/Log.hpp"
#include "Support/NumberText.hpp"

#include <gio/gio.h>

#include <memory>
#include <string_view>

#include <utility>

namespace vellquin {

BrowserDownload::BrowserDownload(WebKitDownload* download, std::string name)
    : id_(UUID::random()), name_(std::move(name)) {
    // With null the object has a name and stays Running at fraction 0 until one of the ending
    // methods is called.
    if (download) {
        download_.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
        followProgress();
    }
}

BrowserDownload::~BrowserDownload() { letGo(); }

void BrowserDownload::followProgress() {
    // The signal tells only of later changes, so the present values are read once by hand.
    readProgress();
    progressHandler_ = g_signal_connect(download_.get(), "notify::estimated-progress",
                                        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                            static_cast<BrowserDownload*>(self)->readProgress();
                                        }),
                                        this);
}

void BrowserDownload::readProgress() {
    fraction_.set(webkit_download_get_estimated_progress(download_.get()));
    // There is no response until the server has answered, and a length of 0 means it named none;
    // both keep the percentage out of the status text.
    WebKitURIResponse* response = webkit_download_get_response(download_.get());
    hasLength_.set(response && webkit_uri_response_get_content_length(response) > 0);
}

void BrowserDownload::letGo() {
    // Makes a second call harmless, as when the destructor follows a download that has already
    // ended.
    if (!download_) return;
    // The engine may keep the download alive after this reference goes, so the handler has to be
    // cut while the pointer is still held.
    if (progressHandler_) g_signal_handler_disconnect(download_.get(), progressHandler_);
    progressHandler_ = 0;
    download_.reset();
}

std::string BrowserDownload::statusText(const State& state, double fraction, bool hasLength) {
    if (const auto* failure = std::get_if<Failed>(&state)) return failure->message;
    if (std::holds_alternative<Finished>(state)) return "Done";
    if (std::holds_alternative<Cancelled>(state)) return "Stopped";
    if (!hasLength) return "Downloading\u2026";
    // A fraction of 0.426 becomes 42.6 and reads "43%".
    std::string text = NumberText::rounded(fraction * 100);
    text += '%';
    return text;
}

std::string BrowserDownload::status() const { return statusText(state(), fraction(), hasLength()); }

void BrowserDownload::cancel() {
    if (!isRunning()) return;
    // Set before the engine is told, so that a failure it reports for this very stop finds
    // Cancelled, which failed() leaves as it is.
    state_.set(Cancelled{});
    if (download_) webkit_download_cancel(download_.get());
    letGo();
}

void BrowserDownload::stopped() {
    if (!isRunning()) return;
    state_.set(Cancelled{});
    letGo();
}

void BrowserDownload::reveal() const {
    if (!fileURL()) return;
    // The file manager is asked on the session bus, reached without
    // waiting; with no bus, or no file manager there, the folder opens.
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
            // The callback owns the string from here on; release() below hands it to the second
            // callback, so one owner frees it on either path.
            std::unique_ptr<std::string> uri(static_cast<std::string*>(data));
            GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
            if (!bus) {
                openFolder(*uri);
                return;
            }
            const char* items[] = {uri->c_str(), nullptr};
            g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                   "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""),
                                   nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                   +[](GObject* source, GAsyncResult* result, gpointer data) {
                                       std::unique_ptr<std::string> file(static_cast<std::string*>(data));
                                       GError* raw = nullptr;
                                       g_autoptr(GVariant) reply =
                                           g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
                                       GErrorPtr error(raw);
                                       // No reply means the call failed, for instance because
                                       // nothing on the bus offers the service.
                                       if (reply) return;
                                       openFolder(*file);
                                   },
                                   uri.release());
        },
        new std::string(fileURL()->text()));
}

void BrowserDownload::openFolder(const std::string& fileURI) {
    GObjectPtr<GFile> file(g_file_new_for_uri(fileURI.c_str()));
    GObjectPtr<GFile> folder(g_file_get_parent(file.get()));
    // The root of a file system has no parent, so there is nothing to open.
    if (!folder) return;
    g_autofree char* folderURI = g_file_get_uri(folder.get());
    GError* raw = nullptr;
    if (!g_app_info_launch_default_for_uri(folderURI, nullptr, &raw)) {
        GErrorPtr error(raw);
        Log::browser().error(std::string("could not open the download's folder: ") + error->message);
    }
}

void BrowserDownload::failed(std::string message) {
    if (!std::holds_alternative<Cancelled>(state())) state_.set(Failed{std::move(message)});
    letGo();
}

void BrowserDownload::finished(std::optional<URL> file) {
    state_.set(Finished{});
    // The file's own name, not its escaped form in the address.
    g_autofree char* path = file ? g_filename_from_uri(file->text().c_str(), nullptr, nullptr) : nullptr;
    // The path is null without a file or when the address is not a local file address; the earlier
    // name then stays. An address ending in "a%20b.pdf" gives the name "a b.pdf".
    if (path) {
        g_autofree char* last = g_path_get_basename(path);
        if (*last && std::string_view(last) != "/") name_.set(last);
    }
    fileURL_.set(std::move(file));
    letGo();
}

} // namespace vellquin
