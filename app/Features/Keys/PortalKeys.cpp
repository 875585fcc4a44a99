/*
 * Gathers the keys asked for in pending_ and hands them to the portal as one set. A registration
 * runs ungrabAll, then grab for each key, then apply; activations come back by name and are turned
 * into ids through the same table.
 */
#include "Features/Keys/PortalKeys.hpp"

#include "Keys/HotKeyIDs.hpp"

#include <array>

namespace vellquin {

namespace {
struct Named {
    int id;
    const char* name;
    const char* description;
};
// The names are the portal's ids: the desktop keeps the person's choice
// under them from one session to the next.
constexpr std::array<Named, 2> named{{
    {HotKeyIDs::menu, "open-menu", "Open Vellquin's menu"},
    {HotKeyIDs::activeBar, "open-active-bar", "Open the shortcuts of Vellquin's showing bar"},
}};
} // namespace

PortalKeys::PortalKeys() {
    portal_.onActivated = [this](const std::string& name) {
        for (const Named& each : named) {
            if (name == each.name && onPress) onPress(each.id);
        }
    };
}

BarHotKeys::Grabber PortalKeys::grabber() {
    BarHotKeys::Grabber grabber;
    grabber.grab = [this](std::uint32_t keysym, unsigned modifiers, int id) {
        const std::optional<std::string> trigger = PortalHotKeys::trigger(keysym, modifiers);
        for (const Named& each : named) {
            // An id outside the table or a key without a trigger ends in false, and nothing is
            // gathered for it.
            if (each.id != id || !trigger) continue;
            pending_.push_back({each.name, each.description, *trigger});
            return true;
        }
        return false;
    };
    grabber.ungrabAll = [this] { pending_.clear(); };
    // pending_ keeps its keys after binding, so without ungrabAll first the next set would still
    // hold the old ones.
    grabber.apply = [this] { portal_.bind(pending_); };
    grabber.menuKeysOnly = true;
    return grabber;
}

} // namespace vellquin
