#pragma once
// One download of a page: its name, state and progress, with the status
// text the chrome lists. Observers of each property hear only real changes.
// It holds the engine's download while it runs, and lets go of it (and of
// its progress signal) when the download ends. Main thread only.

#include "Platform/GObjectPtr.hpp"
#include "Support/Observable.hpp"
#include "Support/URL.hpp"
#include "Support/UUID.hpp"

#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <variant>

namespace vellquin {

class BrowserDownload {
public:
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Running {
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Finished {
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    using State = std::variant<Failed, Running, Finished, Cancelled>;

    // Running, nothing done, no length and no file; follows the engine
    // download's progress when one is given.
    BrowserDownload(WebKitDownload* download, std::string name);
    ~BrowserDownload();
    BrowserDownload(const BrowserDownload&) = delete;
    BrowserDownload& operator=(const BrowserDownload&) = delete;

    const UUID& id() const { return id_; }
    const std::string& name() const { return name_.value(); }
    const State& state() const { return state_.value(); }
    double fraction() const { return fraction_.value(); }
    bool hasLength() const { return hasLength_.value(); }
    const std::optional<URL>& fileURL() const { return fileURL_.value(); }
    bool isRunning() const { return std::holds_alternative<Running>(state()); }
    // The engine's download while it runs; nullptr after.
    WebKitDownload* download() const { return download_.get(); }

    sigc::signal<void()>& nameChanged() { return name_.changed(); }
    sigc::signal<void()>& stateChanged() { return state_.changed(); }
    sigc::signal<void()>& fractionChanged() { return fraction_.changed(); }
    sigc::signal<void()>& hasLengthChanged() { return hasLength_.changed(); }
    sigc::signal<void()>& fileURLChanged() { return fileURL_.changed(); }

    // "42%" (rounded, halves away from zero) or "Downloading…" while
    // running, "Done", "Stopped", or a failure's own message.
    std::string status() const;
    // The state and length as the status text reads them; for tables.
    static std::string statusText(const State& state, double fraction, bool hasLength);

    // Running only: stopped for good (no resume data kept).
    void cancel();
    // Stopped by the engine (a stop it reports as a failure): running only.
    void stopped();
    // Shows the finished file in the file manager (selected, when the
    // desktop's file manager offers that), else opens its folder; nothing
    // without a file.
    void reveal() const;
    // Failed with the message, unless already stopped.
    void failed(std::string message);
    void rename(std::string name) { name_.set(std::move(name)); }
    // Finished; with a file, the name becomes the file's.
    void finished(std::optional<URL> file);

private:
    // Opens the folder a file lies in with its default app.
    static void openFolder(const std::string& fileURI);
    void followProgress();
    void readProgress();
    void letGo();

    UUID id_;
    Observable<std::string> name_;
    Observable<State> state_{Running{}};
    Observable<double> fraction_{0.0};
    Observable<bool> hasLength_{false};
    Observable<std::optional<URL>> fileURL_;
    GObjectPtr<WebKitDownload> download_;
    gulong progressHandler_ = 0;
};

} // namespace vellquin
