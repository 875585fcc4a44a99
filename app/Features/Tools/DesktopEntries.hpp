#pragma once
// The desktop's installed apps as plain texts, for InstalledApps: the one
// place the tools' app list meets GIO.

#include <string>
#include <vector>

namespace vellquin::DesktopEntries {

struct Entry {
    // The desktop-file id without ".desktop".
    std::string id;
    // The name in the person's language.
    std::string name;
};

// Every desktop entry GIO lists, in its order.
std::vector<Entry> all();
// Whether the desktop has a default app for a URI scheme ("mailto") or a
// content type ("inode/directory").
bool hasDefaultForURIScheme(const std::string& scheme);
bool hasDefaultForType(const std::string& type);

} // namespace vellquin::DesktopEntries
