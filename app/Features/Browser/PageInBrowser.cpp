/*
 * Sends a page's address out to a browser. It first settles the address, then tries the browser
 * resolved from the shortcut and the defaults, and otherwise leaves the choice to the workspace.
 */
#include "Features/Browser/PageInBrowser.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Platform/Log.hpp"

namespace vellquin {

void PageInBrowser::open(std::optional<URL> shown, const URLTarget& target, const BrowsingDefaults& defaults,
                         std::shared_ptr<WorkspaceOpening> workspace) {
    const URL address = shown.value_or(target.url);
    if (!URLTarget::supportsPopover(address)) {
        Log::browser().notice("not opening a page outside the web in a browser");
        return;
    }
    // A null workspace means the shared one.
    std::shared_ptr<WorkspaceOpening> opening = workspace ? workspace : Workspace::shared();
    if (const std::optional<std::string> browser = target.resolved(defaults).browserBundleID) {
        // A browser that cannot be located falls through to the plain open below.
        if (std::optional<std::string> app = opening->urlForApplication(*browser)) {
            opening->open({address}, *app, {.activates = true}, [](const std::optional<std::string>& error) {
                if (error) Log::browser().error("open in the browser: " + *error);
            });
            return;
        }
    }
    opening->open(address);
}

} // namespace vellquin
