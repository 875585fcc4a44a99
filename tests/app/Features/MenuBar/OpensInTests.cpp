// Where a shortcut opens, as its row's tool tip says it: the panel, a
// window, or the app the opener would hand it to.

#include "Features/MenuBar/OpensIn.hpp"

#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Installed here: two browsers, a text editor and the app for zoommtg:
// links; the desktop's default for web addresses is "Web".
std::shared_ptr<const ShortcutMenu::Apps> appsHere() {
    auto apps = std::make_shared<ShortcutMenu::Apps>();
    // Finds an app by exact id. "unnamed" is found but has an empty name, which lets the tests
    // tell an app without a name from one that is not installed.
    apps->app = [](const std::string& id) -> std::optional<ShortcutMenu::App> {
        for (auto [known, name] : {std::pair{"firefox", "Firefox"}, {"chromium", "Chromium"},
                                   {"org.gnome.TextEditor", "Text Editor"}, {"unnamed", ""}}) {
            if (id == known) return ShortcutMenu::App{id, name, {}};
        }
        return std::nullopt;
    };
    // Picks an app by scheme alone, and mailto gets none. The ids returned here are unknown to the
    // lookup by id above, so "Zoom" or "Web" in a sentence can only have come through this one.
    apps->appForURL = [](const URL& address) -> std::optional<ShortcutMenu::App> {
        const std::optional<std::string> scheme = address.schemeLowercased();
        if (scheme == "zoommtg") return ShortcutMenu::App{"us.zoom.Zoom", "Zoom", {}};
        if (scheme == "https" || scheme == "http") return ShortcutMenu::App{"org.gnome.Epiphany", "Web", {}};
        return std::nullopt;
    };
    return apps;
}

// A mode of nullopt makes the link follow the defaults. The browser is separate from the mode, so
// a link can name one without setting a mode.
Shortcut linkTo(const std::string& address, std::optional<OpenMode> mode, std::optional<std::string> browser = {}) {
    URLTarget target{.url = *URL::parse(address), .openMode = mode, .browserBundleID = std::move(browser)};
    return Shortcut(ID<Shortcut>::make(), "Page", Target::url(target));
}

// Any kind other than folder yields a file. The bookmark carries empty data and just a path, and
// `openWith` names the app chosen for the item, if any.
Shortcut planItem(Target::Kind kind, std::optional<std::string> openWith = std::nullopt) {
    FileTarget target(Bookmark({}, "/home/me/Plan"), std::move(openWith));
    return Shortcut(ID<Shortcut>::make(), "Plan",
                    kind == Target::Kind::folder ? Target::folder(target) : Target::file(target));
}

// Starts from the standard defaults and replaces just the mode and the browser; nullopt clears the
// browser.
BrowsingDefaults defaultsOf(OpenMode mode, std::optional<std::string> browser = std::nullopt) {
    BrowsingDefaults defaults = BrowsingDefaults::standard();
    defaults.openMode = mode;
    defaults.browserBundleID = std::move(browser);
    return defaults;
}

} // namespace

// Runs one description per row against the fixed set of apps, covering a shortcut's own settings,
// the defaults, and the fallback when a chosen app cannot be named.
TEST(OpensIn, SaysWhereEachKindOfShortcutOpens) {
    const auto apps = appsHere();
    struct Case {
        const char* what;
        Shortcut shortcut;
        BrowsingDefaults defaults;
        std::optional<std::string> sentence;
    };
    // The usual defaults for the table. Rows about a page's own mode pair it with defaults of the
    // other mode, so the sentence shows which of the two won.
    const BrowsingDefaults panel = defaultsOf(OpenMode::popover);
    // Take the page whose browser is "gone": the lookup by id finds nothing, the https address
    // leads to the desktop's default, and the sentence is "Opens in Web". The zoommtg link names
    // Zoom by its scheme, unless a browser is set on it, and then Firefox wins. Files and folders
    // have no such second lookup and fall back to a general phrase. Apps, groups and dividers
    // expect nullopt, which is no sentence at all rather than an empty one.
    const std::vector<Case> cases = {
        {"a page set to the panel", linkTo("https://a.example/", OpenMode::popover), defaultsOf(OpenMode::window),
         "Opens in a panel"},
        {"a page following defaults of the panel", linkTo("https://a.example/", std::nullopt), panel, "Opens in a panel"},
        {"a page following defaults of a window", linkTo("https://a.example/", std::nullopt),
         defaultsOf(OpenMode::window), "Opens in a window"},
        {"a page set to a window", linkTo("https://a.example/", OpenMode::window), panel, "Opens in a window"},
        {"a page in the browser chosen for it", linkTo("https://a.example/", OpenMode::system, "chromium"), panel,
         "Opens in Chromium"},
        {"a page in the browser the defaults choose", linkTo("https://a.example/", std::nullopt),
         defaultsOf(OpenMode::system, "firefox"), "Opens in Firefox"},
        {"a page whose browser is gone: the desktop's default", linkTo("https://a.example/", OpenMode::system, "gone"),
         panel, "Opens in Web"},
        {"a browser that has no name: the desktop's default", linkTo("https://a.example/", OpenMode::system, "unnamed"),
         panel, "Opens in Web"},
        {"a link into an app: the app of its scheme", linkTo("zoommtg://zoom.us/join?confno=1", std::nullopt), panel,
         "Opens in Zoom"},
        {"a link into an app with a browser chosen", linkTo("zoommtg://zoom.us/join?confno=1", std::nullopt, "firefox"),
         panel, "Opens in Firefox"},
        {"a link nothing here takes", linkTo("mailto:me@example.org", std::nullopt), panel, "Opens in your browser"},
        {"a file", planItem(Target::Kind::file), panel, "Opens in the default app"},
        {"a file with its own app", planItem(Target::Kind::file, "org.gnome.TextEditor"), panel, "Opens in Text Editor"},
        {"a file whose app is gone", planItem(Target::Kind::file, "gone"), panel, "Opens in the default app"},
        {"a folder", planItem(Target::Kind::folder), panel, "Opens in the file manager"},
        {"a folder with its own app", planItem(Target::Kind::folder, "org.gnome.TextEditor"), panel,
         "Opens in Text Editor"},
        {"a folder whose app is gone", planItem(Target::Kind::folder, "gone"), panel, "Opens in the file manager"},
        {"an app", appShortcut("Terminal"), panel, std::nullopt},
        {"a group", groupShortcut("Tools", {appShortcut("Terminal")}), panel, std::nullopt},
        {"a divider", Shortcut::divider("Work"), panel, std::nullopt},
    };
    for (const Case& each : cases) {
        // Both sides are optionals, so a missing sentence and an empty one would not compare
        // equal.
        EXPECT_EQ(OpensIn::description(each.shortcut, each.defaults, apps.get()), each.sentence) << each.what;
    }
}

// With no way to look up a name, a chosen app must not show through as a raw id such as "firefox";
// the general phrase for that kind of target takes its place.
TEST(OpensIn, NamesNoAppWithoutTheInstalledApps) {
    const BrowsingDefaults panel = defaultsOf(OpenMode::popover);
    // Even the desktop's default cannot be named here, so the sentence ends in "your browser"
    // where the table above had "Web".
    EXPECT_EQ(OpensIn::description(linkTo("https://a.example/", OpenMode::system, "firefox"), panel, nullptr),
              "Opens in your browser");
    EXPECT_EQ(OpensIn::description(planItem(Target::Kind::file, "org.gnome.TextEditor"), panel, nullptr),
              "Opens in the default app");
    // The object exists, but neither lookup has been set. It has to give the same result as a null
    // pointer, so testing the pointer alone is not enough before a lookup is called.
    const ShortcutMenu::Apps unset;
    EXPECT_EQ(OpensIn::description(planItem(Target::Kind::folder, "firefox"), panel, &unset), "Opens in the file manager");
}
