/*
 * Turns the server's bitmap of pressed keys into a modifier mask, by looking up the key codes
 * bound to each of the eight modifiers.
 */
#include "Platform/X11ModifierState.hpp"

#include <gdk/gdk.h>

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vellquin {

std::optional<unsigned> X11ModifierState::held() {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) return std::nullopt;
    Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return std::nullopt;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            // Key code 0 marks an unused slot. Key code 50 is byte 6, bit 2; bound to modifier 0,
            // it sets mask value 1.
            if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) mask |= 1U << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace vellquin
