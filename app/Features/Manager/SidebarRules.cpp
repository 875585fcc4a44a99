/*
 * Works out the sidebar's names, menu entries and notes from plain values, without touching
 * widgets or the store. RenameField is the one part with state: begin opens a row's field,
 * setDraftName follows the typing, and commit closes it and passes the name on.
 */
#include "Features/Manager/SidebarRules.hpp"

#include <algorithm>

#include "Support/Unicode.hpp"

#include <unordered_set>

namespace vellquin::SidebarRules {

std::string unusedName(std::string_view base, const std::vector<std::string>& names) {
    const std::unordered_set<std::string> taken(names.begin(), names.end());
    std::string candidate(base);
    // With "Work" and "Work 3" taken, "Work" fails and "Work 2" is returned, so gaps are filled.
    // The list is finite, so a free number is reached.
    for (long n = 2; taken.contains(candidate); ++n) {
        // Starts from the base again; adding to the last candidate would give "Work 2 3".
        candidate = std::string(base);
        candidate += ' ';
        candidate += std::to_string(n);
    }
    return candidate;
}

void RenameField::begin(const ManagerSelection& row, std::string current, Rename rename) {
    // Must come before the fields are overwritten, or the open row's text would be lost and its
    // callback replaced.
    if (renaming_) commit();
    renaming_ = row;
    draftName_ = std::move(current);
    rename_ = std::move(rename);
}

void RenameField::commit() {
    if (!renaming_) return;
    const std::string name = Unicode::trimWhitespace(draftName_);
    // The callback is taken out and the field closed before it is called, so it may itself begin
    // another rename without having that one wiped.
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
        // An entry made from {} has an empty title, which makes it a divider. One bar gives four
        // entries; two or more give six.
        entries.push_back({});
        entries.push_back({"Delete", MenuEntry::Action::remove, !indexHeld, true});
    }
    return entries;
}

std::string heldIndexNote(const std::string& error, const std::vector<std::string>& namedByFile) {
    std::string note = error;
    note += " Until it can be read, bars can\u2019t be added, renamed, reordered or deleted, and Vellquin keeps the "
            "file as it is. Shortcuts on the bars can still be changed.";
    if (namedByFile.empty()) return note;
    note += namedByFile.size() == 1 ? " This bar shows a name made from its file, not its own: "
                                    : " These bars show names made from their files, not their own: ";
    // Each name whole; past the first few, only how many more.
    const std::size_t listed = std::min(namedByFile.size(), maxNamesInNote);
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) note += ", ";
        note += "\u201C";
        note += namedByFile[i];
        note += "\u201D";
    }
    // Twelve names list ten and end in " and 2 more"; exactly ten end without it.
    if (listed < namedByFile.size()) note += " and " + std::to_string(namedByFile.size() - listed) + " more";
    note += '.';
    return note;
}

} // namespace vellquin::SidebarRules
