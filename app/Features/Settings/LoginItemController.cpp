/*
 * Changes the autostart entry, then reads it back, so status_ follows what the entry is and not
 * what was asked for.
 */
#include "Features/Settings/LoginItemController.hpp"

#include "Platform/Log.hpp"

namespace vellquin {

LoginItemController::LoginItemController(Autostart autostart) : autostart_(std::move(autostart)) {}

void LoginItemController::setEnabled(bool enabled) {
    if (enabled) {
        registerItem();
    } else {
        unregisterItem();
    }
}

void LoginItemController::registerItem() {
    if (std::error_code error = autostart_.enable()) {
        // Set before refresh() touches status_, so a follower of status() already finds this
        // attempt's error.
        lastError_.set(error.message());
        Log::app().error("login item register failed: " + error.message());
    } else {
        lastError_.set(std::nullopt);
    }
    refresh();
}

void LoginItemController::unregisterItem() {
    if (std::error_code error = autostart_.disable()) {
        lastError_.set(error.message());
    } else {
        lastError_.set(std::nullopt);
    }
    // Runs after a failure too, which brings a switch back to the real state.
    refresh();
}

void LoginItemController::refresh() {
    status_.set(autostart_.isEnabled() ? Status::enabled : Status::notRegistered);
}

} // namespace vellquin
