#pragma once
// The open-with picker of a file or folder shortcut: the system's default
// (for a folder the app the desktop opens folders with, by its name, else
// "File manager"; "Default app" for a file), the apps that can open
// the item and "Other…", bound to the draft's openWith. The apps are asked
// of the system once, when the picker is made; an app picked with "Other…"
// joins the list for as long as the picker lives. Apps are told apart by
// their desktop id alone: one already listed is chosen, not added again.

#include "Features/Editor/ChoicePicker.hpp"
#include "Features/Editor/LinkSection.hpp"
#include "Features/Opening/OpenWithCatalog.hpp"
#include "Support/Lifetime.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace vellquin {

class ShortcutDraft;

namespace OpenWithRows {
// The candidates for the draft's file or folder, and its chosen app last
// when it is installed but not among them; nothing for other kinds.
std::vector<OpenWithCatalog::Candidate> load(const ShortcutDraft& draft, const BookmarkAccess& bookmarks,
                                             WorkspaceApps& apps);
MenuSections entries(Target::Kind kind, const std::vector<OpenWithCatalog::Candidate>& candidates,
                     const std::optional<std::string>& folderApp = std::nullopt);
// Adds the app unless one of its desktop id is listed.
void add(std::vector<OpenWithCatalog::Candidate>& candidates, const OpenWithCatalog::Candidate& app);
} // namespace OpenWithRows

class OpenWithPicker : public Gtk::Box {
public:
    // `folderApp`: the name of the app the desktop opens folders with.
    OpenWithPicker(ShortcutDraft& draft, const BookmarkAccess& bookmarks, WorkspaceApps& apps, AppPick pickOther,
                   std::optional<std::string> folderApp = std::nullopt);
    ~OpenWithPicker() override;

    void refresh();
    ChoicePicker& picker() { return picker_; }
    const std::vector<OpenWithCatalog::Candidate>& candidates() const { return candidates_; }

private:
    void picked(const std::string& value);

    ShortcutDraft& draft_;
    AppPick pickOther_;
    std::optional<std::string> folderApp_;
    std::vector<OpenWithCatalog::Candidate> candidates_;
    Gtk::Label label_;
    ChoicePicker picker_;
    Lifetime alive_;
    sigc::connection changed_;
};

} // namespace vellquin
