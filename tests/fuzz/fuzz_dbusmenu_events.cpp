// A tray host's EventGroup call over arbitrary bytes: first as a whole
// D-Bus message, as the bus hands it over, then as the serialised events
// alone. Whatever arrives, every event is counted once, as a click, an
// unknown id or neither, and a clicked id is one that exists.
#include "Support/DBusMenuEvents.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

namespace {

bool exists(std::int32_t id) { return id % 3 == 0; }

void check(GVariant* events) {
    const DBusMenuEvents::Group group = DBusMenuEvents::read(events, exists);
    if (group.clicked.size() + group.unknown.size() > group.count) abort();
    for (std::int32_t id : group.clicked) {
        if (!exists(id)) abort();
    }
    for (std::int32_t id : group.unknown) {
        if (exists(id)) abort();
    }
    if (group.noneExist() && !group.clicked.empty()) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GDBusMessage* message = g_dbus_message_new_from_blob(const_cast<guchar*>(data), size,
                                                         G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    if (message) {
        GVariant* body = g_dbus_message_get_body(message);
        if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(a(isvu))"))) {
            GVariant* events = g_variant_get_child_value(body, 0);
            check(events);
            g_variant_unref(events);
        } else {
            check(body);
        }
        g_object_unref(message);
    }
    GBytes* bytes = g_bytes_new(data, size);
    GVariant* events = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE("a(isvu)"), bytes, FALSE));
    check(events);
    g_variant_unref(events);
    g_bytes_unref(bytes);
    return 0;
}
