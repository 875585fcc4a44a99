#include "Platform/MenuModel.hpp"

#include <giomm/menuitem.h>

namespace vellquin {

Glib::RefPtr<Gio::Menu> sectionedMenu(const MenuSections& sections, const std::string& action) {
    auto menu = Gio::Menu::create();
    for (const std::vector<MenuEntry>& entries : sections) {
        if (entries.empty()) continue;
        auto section = Gio::Menu::create();
        for (const MenuEntry& entry : entries) {
            // Popover menus read mnemonics: a doubled underscore shows as one.
            std::string label;
            for (char c : entry.title) {
                if (c == '_') label += '_';
                label += c;
            }
            auto item = Gio::MenuItem::create(label, "");
            item->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(entry.value));
            section->append_item(item);
        }
        menu->append_section(section);
    }
    return menu;
}

} // namespace vellquin
