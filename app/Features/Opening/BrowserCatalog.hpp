#pragma once
// The browsers installed here: every app GIO says can open an https
// address (the probe), the default one (the https handler) first. No
// cache: every call asks again. Main thread only.

#include "Features/Opening/OpenWithCatalog.hpp"
#include "Support/URL.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

struct BrowserCatalog {
    // The fixed https address browsers are found by.
    static const URL& probe();
    // This app's own id; it is never listed as a browser.
    static constexpr std::string_view ownBundleID = "com.tessaloven.Vellquin";

    // The system's default browser.
    static std::optional<OpenWithCatalog::Candidate> systemDefault(WorkspaceApps& apps);
    // The installed app (any app) with that id.
    static std::optional<OpenWithCatalog::Candidate> candidate(const std::string& desktopID,
                                                               WorkspaceApps& apps);
    // The browsers, the default first, one per desktop entry: the first
    // limit entries, then this app left out. A negative limit counts as 0.
    static std::vector<OpenWithCatalog::Candidate> candidates(int limit, WorkspaceApps& apps);
    // Lets the person choose another app over the window asked from.
    static void pickOther(WorkspaceApps& apps, Gtk::Window* parent,
                          std::function<void(std::optional<OpenWithCatalog::Candidate>)> done);
};

} // namespace vellquin
