#pragma once
// The open-with picker of a file or folder shortcut: the system's default
// ("Files" for a folder, "Default app" for a file), the apps that can open
// the item and "Other…", bound to the draft's openWith. The apps are asked
// of the system once, when the picker is made; an app picked with "Other…"
// joins the list for as long as the picker lives. Apps are told apart by
// their desktop id alone: one already listed is chosen, not added again.

#include "Features/Editor/ChoicePicker.hpp"
#include "Features/Editor/LinkSection.hpp"
#include "Features/Opening/OpenWithCatalog.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace vellquin {

class ShortcutDraft;

namespace OpenWithRows {
// The candidates for the draft's file or folder, and its chosen app last
// when it is installed but not among them; nothing for other kinds.
std::vector<OpenWithCatalog::Candidate> load(const ShortcutDraft& draft, const BookmarkAccess& bookmarks,
                                             WorkspaceApps& apps);
MenuSections entries(Target::Kind kind, const std::vector<OpenWithCatalog::Candidate>& candidates);
// Adds the app unless one of its desktop id is listed.
void add(std::vector<OpenWithCatalog::Candidate>& candidates, const OpenWithCatalog::Candidate& app);
} // namespace OpenWithRows

class OpenWithPicker : public Gtk::Box {
public:
    OpenWithPicker(ShortcutDraft& draft, const BookmarkAccess& bookmarks, WorkspaceApps& apps, AppPick pickOther);
    ~OpenWithPicker() override;

    void refresh();
    ChoicePicker& picker() { return picker_; }
    const std::vector<OpenWithCatalog::Candidate>& candidates() const { return candidates_; }

private:
    void picked(const std::string& value);

    ShortcutDraft& draft_;
    AppPick pickOther_;
    std::vector<OpenWithCatalog::Candidate> candidates_;
    Gtk::Label label_;
    ChoicePicker picker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    sigc::connection changed_;
};

} // namespace vellquin
