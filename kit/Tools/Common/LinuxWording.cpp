#include "Tools/Common/LinuxWording.hpp"

#include <cctype>

namespace vellquin::LinuxWording {

const std::vector<std::pair<std::string, std::string>>& replacements() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        // The icons live in the panel's tray; a menu bar is a window's row of menus.
        {"Vellquin's own panel", "Vellquin's own popover"},
        {"a page in Vellquin's panel or window", "a page in Vellquin's popover or window"},
        // What a person sees here: the popover opens under the tray icon.
        {"a panel off the menu bar", "a panel under the tray icon"},
        {"off the menu bar icon", "under the tray icon"},
        // GTK measures in pixels.
        {"{width, height} in points", "{width, height} in pixels"},
        {"open in the panel or a window", "open in the popover or a window"},
        {"the macOS menu bar", "the panel"},
        {"the menu bars Vellquin has", "the bars Vellquin has"},
        {"a whole menu bar switched", "a whole panel of icons switched"},
        {"menu-bar order", "panel order"},
        {"A menu bar has", "A panel has"},
        {"a menu bar has", "a panel has"},
        {"menu bar", "panel"},
        {"Menu Bar", "Panel"},
        {"this Mac", "this computer"},
        {"SF Symbols", "symbols"},
        {"An SF Symbol", "A symbol"},
        {"an SF Symbol", "a symbol"},
        {"System Settings", "Settings"},
    };
    return table;
}

namespace {
// A phrase is replaced only as whole words: "this Mac" is not in "this Machine".
bool isWordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
} // namespace

std::string apply(std::string_view text) {
    std::string out(text);
    for (const auto& [from, to] : replacements()) {
        std::string next;
        std::size_t start = 0;
        std::size_t searchFrom = 0;
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, searchFrom)) {
            const std::size_t end = at + from.size();
            const bool whole = (at == 0 || !isWordByte(out[at - 1])) && (end == out.size() || !isWordByte(out[end]));
            if (!whole) {
                searchFrom = at + 1;
                continue;
            }
            next.append(out, start, at - start);
            next += to;
            start = end;
            searchFrom = end;
        }
        next.append(out, start, std::string::npos);
        out = std::move(next);
    }
    return out;
}

} // namespace vellquin::LinuxWording
