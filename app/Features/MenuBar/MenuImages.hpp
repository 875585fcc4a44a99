#pragma once
// The pictures of menu rows as PNG bytes (MenuImage), drawn once and shared
// by every row that shows the same picture: a shortcut's picture is kept
// under its icon identity (what its glyph depends on, so a thousand pages
// of one site or one symbol share one picture, and pages of sites with no
// icon yet share the globe), an app's icon under its
// desktop entry. Everything is drawn again after the appearance or the
// web-site icons changed. Main thread only.

#include "Features/MenuBar/GroupMenuBuilder.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/MenuImage.hpp"

#include <functional>
#include <string_view>
#include <string>
#include <unordered_map>

namespace vellquin {

class MenuImages {
public:
    // `generation` is the web-site icon store's (unset: it never changes).
    // The renderer must outlive this.
    explicit MenuImages(IconRenderer& icons, std::function<int()> generation = {});
    MenuImages(const MenuImages&) = delete;
    MenuImages& operator=(const MenuImages&) = delete;

    // The shortcut's glyph at 16 points, a text glyph as its menu glyph.
    MenuImage shortcut(const Shortcut& shortcut);
    // The icon of the app whose desktop entry is at the path, at 16 points,
    // looked up as the renderer looks up app icons; empty when it has none.
    MenuImage app(const std::string& desktopEntryPath);
    // shortcut() as a group menu's picture source; this must outlive it.
    GroupMenuBuilder::Picture picture();

    // What a shortcut's picture depends on: two shortcuts with the same
    // identity are drawn alike.
    static std::string identity(const Shortcut& shortcut);
    // The identity as things are now: a page whose site has no icon (yet)
    // shows the globe, like every other such page.
    static std::string identity(const Shortcut& shortcut, const std::function<bool(const URL&)>& hasSiteIcon);

    static constexpr double pointSize = 16;
    // A bundled symbol as a menu image (16 points) in the renderer's
    // foreground; empty for a name the registry does not know.
    static MenuImage symbol(const IconRenderer& icons, std::string_view name);

private:
    // Drops what was drawn for another appearance or icon generation.
    void checkCurrent();

    IconRenderer& icons_;
    std::function<int()> generation_;
    bool dark_ = false;
    int drawnGeneration_ = 0;
    std::unordered_map<std::string, MenuImage> shortcuts_;
    std::unordered_map<std::string, MenuImage> apps_;
};

} // namespace vellquin
