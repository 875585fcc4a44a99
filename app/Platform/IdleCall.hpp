#pragma once
// Runs a callback on a later turn of the main loop, outside the D-Bus method
// handler that asked for it, and only when its owner still lives then.
// Main thread only.

#include <functional>
#include <memory>

namespace vellquin::IdleCall {

void post(std::weak_ptr<void> owner, std::function<void()> task);

} // namespace vellquin::IdleCall
