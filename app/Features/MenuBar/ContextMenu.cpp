/*
 * Rebuilds a tray menu's rows on demand, running the owner's hook first when a host asks.
 */
#include "Features/MenuBar/ContextMenu.hpp"

namespace vellquin {

ContextMenu::ContextMenu(DBusMenu& menu, Build build) : menu_(menu), build_(std::move(build)) {
    menu_.onAboutToShow = [this] {
        if (onAboutToShow) onAboutToShow();
        refresh();
    };
}

void ContextMenu::refresh() { menu_.setItemsLater(build_); }

} // namespace vellquin
