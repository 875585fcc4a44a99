/*
 * Lets the updater start only with a key: start() either sets the observable flag or logs why it
 * did not.
 */
#include "Features/Settings/UpdateController.hpp"

#include "Platform/Log.hpp"

namespace vellquin {

UpdateController::UpdateController(std::string publicKey) : publicKey_(std::move(publicKey)) {}

void UpdateController::start() {
    // Silent once started; with an empty key no flag is set, so each call logs again.
    if (*isStarted_) return;
    if (publicKey_.empty()) {
        std::string line = "updater not started: ";
        line.append(keyEntry).append(" is empty");
        Log::updates().notice(line);
        return;
    }
    isStarted_.set(true);
    Log::updates().notice("updater started; feed=-");
}

std::string UpdateController::currentVersion() {
    const std::string version = VELLQUIN_VERSION;
    return version.empty() ? "?" : version;
}

} // namespace vellquin
