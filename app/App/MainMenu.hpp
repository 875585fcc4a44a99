#pragma once
// The key commands of the app's windows. A tray app has no menu bar; what
// the other platform's main menu gives is here as accelerators (Ctrl where
// it says Command):
//   Ctrl+,  app.show-settings   the Manager on Settings
//   Ctrl+0  app.show-main       the Manager as it was
//   Ctrl+Q  app.quit
//   Ctrl+W  window.close        Ctrl+M  window.minimize (GtkWindow's own)
// "About" has no key (app.show-about). The Edit commands (undo, redo, cut,
// copy, paste, select all) are GTK's own bindings of its text widgets with
// the same keys; hiding the app and the other apps has no Linux counterpart.

#include <string>
#include <vector>

namespace Gtk {
class Application;
}

namespace vellquin {

struct MainMenu {
    struct Accelerator {
        std::string action;
        std::vector<std::string> keys;
    };

    static const std::vector<Accelerator>& accelerators();
    // Sets every accelerator on the application.
    static void install(Gtk::Application& application);
};

} // namespace vellquin
