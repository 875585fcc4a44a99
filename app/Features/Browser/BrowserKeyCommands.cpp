#include "Features/Browser/BrowserKeyCommands.hpp"

#include <gio/gio.h>

namespace vellquin {

namespace {

// The modifiers that count; everything else in the state (Num Lock, the
// mouse buttons) is left out.
constexpr unsigned keyCommandModifiers = GDK_SHIFT_MASK | GDK_LOCK_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK |
                                         GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;

// The character of the key as typed with Shift's effect kept, lower-cased;
// 0 for a key with no character and for every key of the numeric keypad,
// which counts as a modifier of its own.
gunichar keyCommandCharacter(guint keyval) {
    if (keyval >= GDK_KEY_KP_Space && keyval <= GDK_KEY_KP_9) return 0;
    return gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
}

} // namespace

void BrowserKeyCommands::quitApp() {
    if (GApplication* app = g_application_get_default()) g_action_group_activate_action(G_ACTION_GROUP(app), "quit", nullptr);
}

std::optional<BrowserKeyCommands::Command> BrowserKeyCommands::command(guint keyval, GdkModifierType state,
                                                                       bool allowsEscape) {
    const unsigned flags = static_cast<unsigned>(state) & keyCommandModifiers;
    if ((flags == 0 || flags == GDK_SHIFT_MASK) && keyval == GDK_KEY_F6) return Command::switchPane;
    if (flags == 0) {
        if (keyval == GDK_KEY_Escape && allowsEscape) return Command::escape;
        return std::nullopt;
    }
    // Keys without a character: the tabs in turn, and history with Alt.
    if (flags == GDK_CONTROL_MASK) {
        if (keyval == GDK_KEY_Tab || keyval == GDK_KEY_Page_Down) return Command::nextTab;
        if (keyval == GDK_KEY_Page_Up) return Command::previousTab;
    }
    if (flags == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && (keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_Tab)) {
        return Command::previousTab;
    }
    if (flags == GDK_ALT_MASK) {
        if (keyval == GDK_KEY_Left) return Command::goBack;
        if (keyval == GDK_KEY_Right) return Command::goForward;
        if (keyval == GDK_KEY_d || keyval == GDK_KEY_D) return Command::focusAddress;
    }
    const gunichar character = keyCommandCharacter(keyval);
    if (character == 0) return std::nullopt;
    if (flags == GDK_CONTROL_MASK) {
        switch (character) {
        case 'l': return Command::focusAddress;
        case 'r': return Command::reload;
        case '[': return Command::goBack;
        case ']': return Command::goForward;
        case 'w': return Command::close;
        case 'f': return Command::find;
        case 'g': return Command::findNext;
        case '=':
        case '+': return Command::zoomIn;
        case '-': return Command::zoomOut;
        case '0': return Command::actualSize;
        case 'p': return Command::print;
        case 't': return Command::newTab;
        case 'q': return Command::quit;
        default: return std::nullopt;
        }
    }
    if (flags == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
        switch (character) {
        case 'g': return Command::findPrevious;
        case '=':
        case '+': return Command::zoomIn;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace vellquin
