#pragma once
// Menus of choices in sections, for pickers that need separators (GTK 4.8's
// drop-down has none): each section is a Gio::Menu section, and each entry
// activates one string-valued action with its value as the target.

#include <giomm/menu.h>

#include <string>
#include <vector>

namespace vellquin {

struct MenuEntry {
    std::string title;
    std::string value;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

using MenuSections = std::vector<std::vector<MenuEntry>>;

// Empty sections are left out, so no separator stands alone. `action` is the
// detailed action name without its target ("picker.choose").
Glib::RefPtr<Gio::Menu> sectionedMenu(const MenuSections& sections, const std::string& action);

} // namespace vellquin
