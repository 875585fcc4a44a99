/*
 * Turns shortcuts, apps and named symbols into PNG menu pictures, the first two kept in maps so
 * that a repeated row costs a lookup. Both cached paths call checkCurrent() first, which empties
 * the maps if the appearance or icon generation has moved, then draw only on a missing key. The
 * static symbol() uses neither map and draws on each call.
 */
#include "Features/MenuBar/MenuImages.hpp"

#include "Features/Icons/IconRendererParts.hpp"
#include "UI/SymbolRegistry.hpp"

#include <cstdio>

namespace vellquin {

MenuImages::MenuImages(IconRenderer& icons, std::function<int()> generation)
    : icons_(icons), generation_(std::move(generation)), dark_(icons.isDarkAppearance()),
      drawnGeneration_(generation_ ? generation_() : 0) {}

void MenuImages::checkCurrent() {
    const int generation = generation_ ? generation_() : 0;
    // Compared at each lookup, not on a signal, so a row built before any listener has run still
    // gets a current picture.
    if (icons_.isDarkAppearance() == dark_ && generation == drawnGeneration_) return;
    dark_ = icons_.isDarkAppearance();
    drawnGeneration_ = generation;
    shortcuts_.clear();
    apps_.clear();
}

// With no site-icon test given, a page is keyed by its host even if its icon is not there yet.
std::string MenuImages::identity(const Shortcut& s) { return identity(s, {}); }

std::string MenuImages::identity(const Shortcut& s, const std::function<bool(const URL&)>& hasSiteIcon) {
    std::string key;
    if (s.iconTint) key += "tint " + std::to_string(static_cast<int>(s.iconTint->kind())) + s.iconTint->hex().value_or("") + "\n";
    if (s.iconOpacity) {
        char opacity[48];
        // 17 significant digits tell any two doubles apart, so opacities that differ slightly
        // never share a key.
        std::snprintf(opacity, sizeof opacity, "opacity %.17g\n", *s.iconOpacity);
        key += opacity;
    }
    // The renderer's order: a symbol it knows or a text stands for itself;
    // a picture, an unknown symbol or no override fall back to the target.
    if (s.icon) {
        const IconOverride& icon = *s.icon;
        key += "icon " + std::to_string(static_cast<int>(icon.kind())) + " " + icon.text();
        if (icon.imageURL()) key += " " + icon.imageURL()->text();
        key += "\n";
        if (icon.kind() == IconOverride::Kind::emoji) return key;
        if (icon.kind() == IconOverride::Kind::symbol && SymbolRegistry::contains(icon.text())) return key;
    }
    const URLTarget* link = s.target.urlTarget();
    // Only a page without an override is keyed by host. One whose picture or unknown symbol falls
    // back carries its whole target in the key.
    if (link && !s.icon && URLTarget::supportsPopover(link->url) && link->url.host() && !link->url.host()->empty()) {
        // The site's icon (kept by host), else the globe: every page whose
        // site has no icon yet shares that one picture.
        if (hasSiteIcon && !hasSiteIcon(link->url)) {
            key += "globe";
            return key;
        }
        key += "site ";
        key += *link->url.host();
        return key;
    }
    // Members are left out, so groups with the same tint, opacity and override share one picture.
    if (s.target.kind() == Target::Kind::group) return key + "group";
    return key + "target " + s.target.toJSON().dump();
}

MenuImage MenuImages::shortcut(const Shortcut& shortcut) {
    checkCurrent();
    // The icon test runs on every call, so a page leaves the globe's key once its site has an
    // icon.
    std::string key = identity(shortcut, [this](const URL& page) { return icons_.hasSiteIcon(page); });
    if (auto found = shortcuts_.find(key); found != shortcuts_.end()) return found->second;
    MenuImage image = icons_.menuPNG(icons_.glyph(shortcut, pointSize), pointSize);
    shortcuts_.emplace(std::move(key), image);
    return image;
}

MenuImage MenuImages::app(const std::string& desktopEntryPath) {
    checkCurrent();
    if (auto found = apps_.find(desktopEntryPath); found != apps_.end()) return found->second;
    MenuImage image;
    if (auto drawn = IconParts::pathIcon(desktopEntryPath, pointSize)) {
        image = IconRenderer::png(*drawn, IconRenderer::foreground(icons_.isDarkAppearance()));
    }
    // An empty image is kept too, so an app without an icon is not searched for again until the
    // maps are cleared.
    apps_.emplace(desktopEntryPath, image);
    return image;
}

GroupMenuBuilder::Picture MenuImages::picture() {
    return [this](const Shortcut& shortcut) { return this->shortcut(shortcut); };
}

MenuImage MenuImages::symbol(const IconRenderer& icons, std::string_view name) {
    IconRenderer::Image image = IconRenderer::Image::blank(pointSize, pointSize, true);
    if (!SymbolRegistry::draw(Cairo::Context::create(image.surface), name, 0, 0, pointSize)) return {};
    return IconRenderer::png(image, IconRenderer::foreground(icons.isDarkAppearance()));
}

} // namespace vellquin
