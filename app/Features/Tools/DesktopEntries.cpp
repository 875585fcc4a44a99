/*
 * Puts questions about installed apps to AppInfo on each call and reduces the answers to plain
 * strings or yes and no, keeping nothing between calls.
 */
#include "Features/Tools/DesktopEntries.hpp"

#include "Platform/AppInfo.hpp"

namespace vellquin::DesktopEntries {

std::vector<Entry> all() {
    std::vector<Entry> entries;
    for (const DesktopApp& app : AppInfo::all()) entries.push_back({app.id, app.name});
    return entries;
}

bool hasDefaultForURIScheme(const std::string& scheme) {
    return AppInfo::defaultForURIScheme(scheme).has_value();
}

bool hasDefaultForType(const std::string& type) {
    return AppInfo::defaultForType(type).has_value();
}

} // namespace vellquin::DesktopEntries
