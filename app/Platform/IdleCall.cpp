/*
 * Queues a one-shot idle callback that tests the owner when it fires, not when posted.
 */
#include "Platform/IdleCall.hpp"

#include <glibmm/main.h>

namespace vellquin::IdleCall {

void post(std::weak_ptr<void> owner, std::function<void()> task) {
    Glib::signal_idle().connect_once([owner = std::move(owner), task = std::move(task)] {
        if (owner.lock() && task) task();
    });
}

} // namespace vellquin::IdleCall
