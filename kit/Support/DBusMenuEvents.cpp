/*
 * Sorts the ids in a menu event array into clicked and unknown rows through the caller's exists
 * check, counting each event.
 */
#include "Support/DBusMenuEvents.hpp"

namespace vellquin::DBusMenuEvents {

Group read(GVariant* events, const std::function<bool(std::int32_t id)>& exists) {
    Group group;
    if (!events || !g_variant_is_of_type(events, G_VARIANT_TYPE("a(isvu)"))) return group;
    GVariantIter iter;
    g_variant_iter_init(&iter, events);
    gint32 id = 0;
    const gchar* eventId = nullptr;
    // The & borrows the name from events, so nothing here frees it.
    while (g_variant_iter_loop(&iter, "(i&svu)", &id, &eventId, nullptr, nullptr)) {
        ++group.count;
        if (!exists(id)) {
            group.unknown.push_back(id);
        } else if (g_strcmp0(eventId, "clicked") == 0) {
            group.clicked.push_back(id);
        }
    }
    return group;
}

} // namespace vellquin::DBusMenuEvents
