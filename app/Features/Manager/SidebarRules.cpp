#include "Features/Manager/SidebarRules.hpp"

#include "Support/Unicode.hpp"

#include <unordered_set>

namespace vellquin::SidebarRules {

std::string unusedName(std::string_view base, const std::vector<std::string>& names) {
    const std::unordered_set<std::string> taken(names.begin(), names.end());
    std::string candidate(base);
    for (long n = 2; taken.contains(candidate); ++n) {
        candidate = std::string(base);
        candidate += ' ';
        candidate += std::to_string(n);
    }
    return candidate;
}

void RenameField::begin(const ManagerSelection& row, std::string current, Rename rename) {
    if (renaming_) commit();
    renaming_ = row;
    draftName_ = std::move(current);
    rename_ = std::move(rename);
}

void RenameField::commit() {
    if (!renaming_) return;
    const std::string name = Unicode::trimWhitespace(draftName_);
    Rename rename = std::move(rename_);
    rename_ = nullptr;
    renaming_.reset();
    if (!name.empty() && rename) rename(name);
}

std::vector<MenuEntry> barMenu(bool isShowing, std::size_t barCount, bool canExport, bool indexHeld) {
    std::vector<MenuEntry> entries{
        {"Switch to This Bar", MenuEntry::Action::switchTo, !isShowing, false},
        {"Rename", MenuEntry::Action::rename, !indexHeld, false},
        {},
        {"Export Bar\u2026", MenuEntry::Action::exportBar, canExport, false},
    };
    if (barCount > 1) {
        entries.push_back({});
        entries.push_back({"Delete", MenuEntry::Action::remove, !indexHeld, true});
    }
    return entries;
}

} // namespace vellquin::SidebarRules
