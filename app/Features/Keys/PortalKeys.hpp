#pragma once
// The menu key and the active-bar key bound through the desktop's portal
// (PortalHotKeys), for Wayland sessions whose portal offers global
// shortcuts. It is BarHotKeys' grabber there: a registration's grabs are
// collected and sent as one set when it ends, as the portal binds a set at
// once (and the desktop asks the person to confirm each new set). The
// numbered keys and the arrows are not asked for: the held modifiers that
// show their numbers cannot be seen on Wayland, and a set that changed with
// every bar would have the desktop ask again each time. A key's activation
// reaches onPress with the id BarHotKeys knows. Main thread only.

#include "Features/Keys/BarHotKeys.hpp"
#include "Platform/PortalHotKeys.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class PortalKeys {
public:
    PortalKeys();
    PortalKeys(const PortalKeys&) = delete;
    PortalKeys& operator=(const PortalKeys&) = delete;

    PortalHotKeys& portal() { return portal_; }
    // Refers to this object, which must outlive the BarHotKeys using it.
    BarHotKeys::Grabber grabber();

    std::function<void(int id)> onPress;

private:
    PortalHotKeys portal_;
    std::vector<PortalHotKeys::Key> pending_;
};

} // namespace vellquin
