#pragma once
// The update driver. Linux has no software-update framework for an app to
// carry: Vellquin updates through the system's packages, and nothing here
// touches the installed files. The driver keeps the shape the General page
// reads: it starts only with a public signing key, and this build has none,
// so start() logs "updater not started: UpdatePublicKey is empty" and the
// page says "Updates are off in this build". A key given to the driver
// (tests do) starts it, with an updater that never offers a check.
//
// The feed address preference is not read: there is nothing to feed.
// Main thread only.

#include "Support/Bindable.hpp"
#include "Support/Observable.hpp"

#include <string>
#include <string_view>

namespace vellquin {

class UpdateController {
public:
    // The name of the entry that would hold the public signing key.
    static constexpr std::string_view keyEntry = "UpdatePublicKey";

    // Made, not started.
    explicit UpdateController(std::string publicKey = {});

    // Starts the updater once, when the key is not empty.
    void start();

    Observable<bool>& isStarted() { return isStarted_; }
    // Whether a check can start now; the updater here never offers one, so
    // the page's "Check for Updates…" button never shows.
    Observable<bool>& canCheckForUpdates() { return canCheckForUpdates_; }
    // The updater's own flag, kept by the updater and not observable.
    bool automaticallyChecksForUpdates() const { return automaticallyChecks_; }
    void setAutomaticallyChecksForUpdates(bool checks) { automaticallyChecks_ = checks; }
    // The flag as a switch binds to it, read again when the updater
    // starts; the driver must outlive the binding.
    Bindable<bool> automaticChecks() {
        return {[this] { return automaticallyChecks_; }, [this](bool checks) { automaticallyChecks_ = checks; },
                [this](std::function<void()> started) { return isStarted_.changed().connect(std::move(started)); }};
    }
    // The version the person has; "?" when the build names none.
    static std::string currentVersion();

private:
    std::string publicKey_;
    Observable<bool> isStarted_{false};
    Observable<bool> canCheckForUpdates_{false};
    bool automaticallyChecks_ = false;
};

} // namespace vellquin
