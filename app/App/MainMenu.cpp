/*
 * Keeps the actions and their keys in one table, built on first use, and registers each row with
 * the application.
 */
#include "App/MainMenu.hpp"

#include <gtkmm/application.h>

namespace vellquin {

const std::vector<MainMenu::Accelerator>& MainMenu::accelerators() {
    static const std::vector<Accelerator> table = {
        {"app.show-about", {}},
        {"app.show-settings", {"<Control>comma"}},
        {"app.quit", {"<Control>q"}},
        {"app.show-main", {"<Control>0"}},
        {"window.close", {"<Control>w"}},
        {"window.minimize", {"<Control>m"}},
    };
    return table;
}

void MainMenu::install(Gtk::Application& application) {
    for (const Accelerator& accelerator : accelerators()) {
        // The GTK call takes Glib strings, hence the copy. An action without keys passes an empty
        // list, which leaves it no accelerator.
        std::vector<Glib::ustring> keys(accelerator.keys.begin(), accelerator.keys.end());
        application.set_accels_for_action(accelerator.action, keys);
    }
}

} // namespace vellquin
