#pragma once
// The browser's key commands, one table for the panel and the browser
// windows. Ctrl stands for the command key. The modifiers must be exactly
// the ones a row names: Shift, Caps Lock, Alt, Super, Hyper and Meta all
// count, so Ctrl+R with Caps Lock on is no command. Num Lock is no modifier
// here (on most keyboards it is always on) and neither are mouse buttons.
// A key of the numeric keypad (a keypad keyval such as KP_0) is no command,
// as the keypad counts as a modifier of its own.

#include <gdk/gdk.h>

#include <optional>

namespace vellquin {

struct BrowserKeyCommands {
    enum class Command {
        focusAddress,
        // F6 and Shift+F6: the focus between the page and the toolbar. A
        // page takes Tab and Shift+Tab as its own, so they never lead out.
        switchPane,
        reload,
        goBack,
        goForward,
        close,
        escape,
        find,
        findNext,
        findPrevious,
        zoomIn,
        zoomOut,
        actualSize,
        print,
        newTab,
        nextTab,
        previousTab,
        // The app's Ctrl+Q: the page would keep it from the application.
        quit,
    };

    // The command of a key press, absent when it is none. Escape with no
    // modifier is `escape` only when the caller allows it.
    static std::optional<Command> command(guint keyval, GdkModifierType state, bool allowsEscape);
    // Runs the app's own Quit, as Ctrl+Q does in its other windows.
    static void quitApp();
};

} // namespace vellquin
