#pragma once
// What a tray host's EventGroup call on a menu asks, read from the events
// it sends (D-Bus type a(isvu): row id, event name, data, time): which
// rows were clicked and which ids name no row. Any host may call, so
// nothing in the events is trusted.

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vellquin::DBusMenuEvents {

struct Group {
    // Ids of existing rows whose event is "clicked", in the order sent.
    std::vector<std::int32_t> clicked;
    // Ids that name no row, in the order sent.
    std::vector<std::int32_t> unknown;
    // Events in the call.
    std::size_t count = 0;

    // Every event of a call that had some named a missing row: the call
    // fails as a whole.
    bool noneExist() const { return count > 0 && unknown.size() == count; }
};

// Events of any other type read as none.
Group read(GVariant* events, const std::function<bool(std::int32_t id)>& exists);

} // namespace vellquin::DBusMenuEvents
