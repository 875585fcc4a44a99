#include "Features/MenuBar/DividerMenuItem.hpp"

namespace vellquin {

ShortcutMenu::Row DividerMenuItem::item(const Shortcut& divider) {
    if (auto title = divider.dividerTitle()) return ShortcutMenu::Row::section(std::move(*title), {});
    return ShortcutMenu::Row::separator();
}

} // namespace vellquin
