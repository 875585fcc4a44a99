#pragma once
// The symbols the app draws. Icons store symbol names as the other
// platform's system names them ("star.fill"); each name used anywhere (the
// icon catalogue, its fallbacks, the link catalogue, the starter bars, the
// app's own views) maps to one SVG of GNOME's Adwaita symbolic icons,
// copied into data/symbols/ (CC-BY-SA 3.0 or LGPL-3, see its COPYING) and
// built into the program as a GResource. A name not in the table is a
// symbol the system does not know.

#include <cairomm/context.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct SymbolRegistry {
    // Every mapped symbol name, in the table's order.
    static const std::vector<std::string>& names();
    // The bundled file's resource path, nothing for an unknown name.
    static std::optional<std::string> resourcePath(std::string_view name);
    static bool contains(std::string_view name) { return resourcePath(name).has_value(); }
    // The name as words a screen reader says ("star.fill" is "star filled",
    // "macwindow" is "window").
    static std::string words(std::string_view name);
    // The bundled picture's Adwaita name (without "-symbolic"), and the
    // bundled file's bytes; nothing for an unknown name.
    static std::optional<std::string> pictureName(std::string_view name);
    static std::optional<std::string> svg(std::string_view name);

    // Draws the symbol into the square at (x, y) with the side given, in
    // black and alpha only. False, drawing nothing, for an unknown name or a
    // file that does not render.
    static bool draw(const Cairo::RefPtr<Cairo::Context>& context, std::string_view name, double x, double y,
                     double side);
};

} // namespace vellquin
