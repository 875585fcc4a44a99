/*
 * Chooses the words after "Opens in" from the target's kind, then, for web links, from the open
 * mode resolved against the defaults. Files, folders and links for the system look for an
 * installed app's name and end in a general phrase when there is none.
 */
#include "Features/MenuBar/OpensIn.hpp"

#include "Library/ResolvedBrowsing.hpp"

namespace vellquin {

namespace {

std::optional<std::string> installedName(const ShortcutMenu::Apps* apps, const std::optional<std::string>& desktopID) {
    // The app list, its lookup function and the chosen ID may each be absent; any gap leads to the
    // caller's fallback.
    if (!apps || !apps->app || !desktopID) return std::nullopt;
    std::optional<ShortcutMenu::App> app = apps->app(*desktopID);
    // An app without a name counts as not installed, so the sentence never ends after "in".
    if (!app || app->name.empty()) return std::nullopt;
    return app->name;
}

std::string opensIn(const std::string& where) { return "Opens in " + where; }

} // namespace

std::optional<std::string> OpensIn::description(const Shortcut& shortcut, const BrowsingDefaults& defaults,
                                                const ShortcutMenu::Apps* apps) {
    switch (shortcut.target.kind()) {
    case Target::Kind::app:
    case Target::Kind::group:
    case Target::Kind::divider:
        return std::nullopt;
    case Target::Kind::file: {
        const FileTarget* file = shortcut.target.fileTarget();
        // A file whose chosen app is gone reads "Opens in the default app", just like one with no
        // choice.
        return opensIn(installedName(apps, file ? file->openWith : std::nullopt).value_or("the default app"));
    }
    case Target::Kind::folder: {
        const FileTarget* folder = shortcut.target.fileTarget();
        return opensIn(installedName(apps, folder ? folder->openWith : std::nullopt).value_or("the file manager"));
    }
    case Target::Kind::url:
        break;
    }
    const URLTarget* web = shortcut.target.urlTarget();
    if (!web) return std::nullopt;
    const ResolvedBrowsing resolved = web->resolved(defaults);
    switch (resolved.openMode) {
    case OpenMode::popover:
        return opensIn("a panel");
    case OpenMode::window:
        return opensIn("a window");
    case OpenMode::system:
        break;
    }
    // A link into an app resolves to the system too: it names the app that
    // takes its scheme, unless an installed browser was chosen.
    if (std::optional<std::string> browser = installedName(apps, resolved.browserBundleID)) return opensIn(*browser);
    // Asked only after the chosen browser gave no name, so that choice wins over the scheme's app.
    if (apps && apps->appForURL) {
        if (std::optional<ShortcutMenu::App> app = apps->appForURL(web->url); app && !app->name.empty())
            return opensIn(app->name);
    }
    return opensIn("your browser");
}

} // namespace vellquin
