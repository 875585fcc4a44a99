#pragma once
// The update driver. Linux has no software-update framework for an app to
// carry: Vellquin updates through the system's packages, and nothing here
// touches the installed files, so the General page offers no switch or
// check and says how Vellquin is updated instead. The driver starts only
// with a public signing key, and this build has none, so start() logs
// "updater not started: UpdatePublicKey is empty". A key given to the
// driver (tests do) starts it, with an updater that checks nothing.
//
// The feed address preference is not read: there is nothing to feed.
// Main thread only.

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
    // The version the person has; "?" when the build names none.
    static std::string currentVersion();

private:
    std::string publicKey_;
    Observable<bool> isStarted_{false};
};

} // namespace vellquin
