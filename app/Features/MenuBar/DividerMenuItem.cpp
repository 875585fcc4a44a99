/*
 * Turns a divider shortcut into one menu row, picking the kind of row from its title and then
 * laying opacity and colour over it.
 */
#include "Features/MenuBar/DividerMenuItem.hpp"

#include "Features/Icons/IconColour.hpp"

namespace vellquin {

ShortcutMenu::Row DividerMenuItem::item(const Shortcut& divider) {
    ShortcutMenu::Row row = [&] {
        if (auto title = divider.dividerTitle()) return ShortcutMenu::Row::section(std::move(*title), {});
        return ShortcutMenu::Row::separator();
    }();
    row.dividerOpacity = divider.iconOpacity.value_or(1.0);
    // Without a tint, or when its hex gives no colour, dividerColour stays as the row was made.
    if (std::optional<std::string> hex = divider.iconTint ? divider.iconTint->hex() : std::nullopt) {
        if (std::optional<CSSColor> colour = IconColour::fromHex(*hex)) {
            row.dividerColour = std::array<double, 3>{colour->red, colour->green, colour->blue};
        }
    }
    return row;
}

} // namespace vellquin
