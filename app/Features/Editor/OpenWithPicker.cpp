/*
 * Shows the apps for a draft's file or folder in a labelled picker and writes the choice back to
 * the draft. The constructor loads the candidate list once; refresh() turns that list and the
 * draft's current openWith into entries and a selection, and picked() goes the opposite way, from
 * a selected value to the draft. An empty value stands for the default app in both directions. The
 * draft is held by reference and must outlive the picker.
 */
#include "Features/Editor/OpenWithPicker.hpp"

#include "Features/Editor/ShortcutDraft.hpp"

#include <gtkmm/window.h>

namespace vellquin {

std::vector<OpenWithCatalog::Candidate> OpenWithRows::load(const ShortcutDraft& draft, const BookmarkAccess& bookmarks,
                                                           WorkspaceApps& apps) {
    const Target::Kind kind = draft.kind();
    const FileTarget* file = draft.shortcut().target.fileTarget();
    if (!file || (kind != Target::Kind::file && kind != Target::Kind::folder)) return {};
    std::vector<OpenWithCatalog::Candidate> list = OpenWithCatalog::candidates(*file, kind, 12, bookmarks, apps);
    if (std::optional<std::string> chosen = draft.openWith()) {
        bool listed = false;
        for (const auto& candidate : list) listed = listed || candidate.id() == *chosen;
        // A chosen app the catalogue left out still needs an entry, or the picker would have none
        // to select for it; one that candidate() cannot find stays unlisted.
        if (!listed) {
            if (auto found = OpenWithCatalog::candidate(*chosen, apps)) add(list, *found);
        }
    }
    return list;
}

MenuSections OpenWithRows::entries(Target::Kind kind, const std::vector<OpenWithCatalog::Candidate>& candidates,
                                   const std::optional<std::string>& folderApp) {
    std::vector<MenuEntry> apps;
    for (const auto& candidate : candidates) apps.push_back({candidate.name, candidate.id()});
    std::string standard = "Default app";
    if (kind == Target::Kind::folder) standard = folderApp && !folderApp->empty() ? *folderApp : "File manager";
    return {{{standard, ""}},
            apps,
            {{"Other…", LinkSectionRows::otherValue}}};
}

void OpenWithRows::add(std::vector<OpenWithCatalog::Candidate>& candidates, const OpenWithCatalog::Candidate& app) {
    for (const auto& candidate : candidates)
        if (candidate.id() == app.id()) return;
    candidates.push_back(app);
}

OpenWithPicker::OpenWithPicker(ShortcutDraft& draft, const BookmarkAccess& bookmarks, WorkspaceApps& apps,
                               AppPick pickOther, std::optional<std::string> folderApp)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), draft_(draft), pickOther_(std::move(pickOther)),
      folderApp_(std::move(folderApp)),
      candidates_(OpenWithRows::load(draft, bookmarks, apps)), label_("Open in"),
      picker_([this](const std::string& value) { picked(value); }) {
    label_.set_use_underline(false);
    label_.set_xalign(0);
    label_.set_hexpand(true);
    append(label_);
    append(picker_);
    changed_ = draft_.changed().connect([this] { refresh(); });
    refresh();
}

// The lambda connected in the constructor captures a bare this, so without the disconnect a draft
// that lives on would call refresh() on a destroyed picker.
OpenWithPicker::~OpenWithPicker() { changed_.disconnect(); }

void OpenWithPicker::refresh() {
    picker_.setEntries(OpenWithRows::entries(draft_.kind(), candidates_, folderApp_));
    std::optional<std::string> chosen = draft_.openWith();
    picker_.setChosen(chosen ? *chosen : std::string());
}

void OpenWithPicker::picked(const std::string& value) {
    if (value == LinkSectionRows::otherValue) {
        if (!pickOther_) return;
        pickOther_(dynamic_cast<Gtk::Window*>(get_root()), [this, alive = alive_.token()](std::optional<OpenWithCatalog::Candidate> app) {
            // The answer may come after the picker is gone, so the token is tested before any
            // member is touched.
            if (!alive || !app) return;
            // Listed before the draft is written, because the draft's change signal runs
            // refresh(), which needs the entry to select.
            OpenWithRows::add(candidates_, *app);
            draft_.setOpenWith(app->id());
            refresh();
        });
        return;
    }
    draft_.setOpenWith(value.empty() ? std::nullopt : std::optional<std::string>(value));
    refresh();
}

} // namespace vellquin
