/*
 * Wraps the browser and open-with catalogues in functions that a menu can call later, turning each
 * catalogue candidate into an id, a name and an icon. The catalogues are asked at each call, so
 * the answers follow the desktop's apps as they are then.
 */
#include "Features/MenuBar/MenuApps.hpp"

#include "Features/Opening/BrowserCatalog.hpp"
#include "Features/Opening/OpenWithCatalog.hpp"

namespace vellquin {

ShortcutMenu::Apps MenuApps::make(std::weak_ptr<MenuImages> images, BookmarkAccess bookmarks, WorkspaceApps& apps) {
    // Locks the images anew for each app, so a menu built after they are gone still lists its
    // apps, with empty pictures.
    auto named = [images](const OpenWithCatalog::Candidate& candidate) {
        auto shared = images.lock();
        return ShortcutMenu::App{candidate.desktopID, candidate.name, shared ? shared->app(candidate.path) : MenuImage{}};
    };
    // Carries a lookup that found nothing through as no app, instead of an app with empty fields.
    auto namedIfAny = [named](const std::optional<OpenWithCatalog::Candidate>& candidate) {
        return candidate ? std::optional(named(*candidate)) : std::nullopt;
    };
    // The functions made here outlive this call, so each keeps its own copy of this pointer.
    auto* workspace = &apps;

    ShortcutMenu::Apps made;
    made.browsers = [named, workspace](std::size_t limit) {
        std::vector<ShortcutMenu::App> browsers;
        for (const auto& candidate : BrowserCatalog::candidates(static_cast<int>(limit), *workspace)) {
            browsers.push_back(named(candidate));
        }
        return browsers;
    };
    made.browser = [namedIfAny, workspace](const std::string& desktopID) {
        return namedIfAny(BrowserCatalog::candidate(desktopID, *workspace));
    };
    made.systemDefaultBrowser = [namedIfAny, workspace] { return namedIfAny(BrowserCatalog::systemDefault(*workspace)); };
    // No other function needs the bookmarks, so they can be moved into this one.
    made.openWith = [named, bookmarks = std::move(bookmarks), workspace](const FileTarget& target, Target::Kind kind,
                                                                         std::size_t limit) {
        std::vector<ShortcutMenu::App> found;
        for (const auto& candidate :
             OpenWithCatalog::candidates(target, kind, static_cast<int>(limit), bookmarks, *workspace)) {
            found.push_back(named(candidate));
        }
        return found;
    };
    made.app = [namedIfAny, workspace](const std::string& desktopID) {
        return namedIfAny(OpenWithCatalog::candidate(desktopID, *workspace));
    };
    made.appForURL = [namedIfAny, workspace](const URL& address) -> std::optional<ShortcutMenu::App> {
        const std::optional<std::string> path = workspace->urlForApplication(address);
        // An address without a handler ends here, before the catalogue is asked about a path.
        if (!path) return std::nullopt;
        return namedIfAny(OpenWithCatalog::candidateAt(*path, *workspace));
    };
    return made;
}

} // namespace vellquin
