#pragma once
// The apps with links into them, as the screens that add such a link offer
// them: the deep-link templates grouped by app name, then the apps of the
// link rules that have no templates (when installed); installed apps first,
// then the apps that are not installed but have a link the person can type
// in. The other platform's settings panes are never offered: no desktop
// here opens them. Nothing is cached: each apps() asks the desktop again.
// Main thread.

#include "Links/AppLinks.hpp"
#include "Links/DeepLinkTemplate.hpp"

#include <string>
#include <vector>

namespace vellquin {

struct DeepLinkCatalog {
    // One offered link.
    struct Entry {
        DeepLinkTemplate linkTemplate;
        // The template's own id: its bundle identifier, "/" and its title.
        std::string id() const { return linkTemplate.id(); }
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // One app.
    struct App {
        std::string name;
        // That of the app's first template, or the rule's for an app that
        // has none.
        std::string bundleID;
        std::vector<Entry> entries;
        bool isInstalled = false;

        const std::string& id() const { return bundleID; }
        // The entries whose template is typed, in order.
        std::vector<Entry> offered() const;
        // Installed, and a rule's own bundleID is the app's: pasted web links
        // of it can become app links.
        bool readsLinks() const;
        friend bool operator==(const App&, const App&) = default;
    };

    // The apps to offer, in display order; `installed` is the desktop's
    // test (AppLinkResolver::installedIn, the workspace's lookup, in the app).
    static std::vector<App> apps(const AppLinks::InstalledTest& installed);
    static std::vector<App> apps(const std::vector<DeepLinkTemplate>& templates,
                                 const std::vector<AppLinks::Rule>& rules, const AppLinks::InstalledTest& installed);
};

} // namespace vellquin
