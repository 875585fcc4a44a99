#pragma once
// The sidebar's rules, apart from its widgets: the free name for a new bar
// or account, the inline name field, the review row's count and the bar
// rows' context menu.

#include "Features/Manager/ManagerSelection.hpp"
#include "Proposal/ProposalReview.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::SidebarRules {

// The base when no name is exactly the base, else the base, a space and the
// lowest number from 2 that no name is. Names compare exactly.
std::string unusedName(std::string_view base, const std::vector<std::string>& names);

// The inline name field of a bar's or an account's row. At most one is
// open; beginning another commits the open one with the text typed into
// it, so each row gets only its own text.
class RenameField {
public:
    using Rename = std::function<void(const std::string&)>;

    const std::optional<ManagerSelection>& renaming() const { return renaming_; }
    const std::string& draftName() const { return draftName_; }
    bool isOpen(const ManagerSelection& row) const { return renaming_ && *renaming_ == row; }

    // Opens the row's field holding `current`; `rename` takes the committed
    // name.
    void begin(const ManagerSelection& row, std::string current, Rename rename);
    void setDraftName(std::string text) { draftName_ = std::move(text); }
    // Trims spaces and tabs at both ends; a name left empty keeps the old
    // one. Closes the field.
    void commit();

private:
    std::optional<ManagerSelection> renaming_;
    std::string draftName_;
    Rename rename_;
};

// One entry of a bar row's context menu; a divider has no title.
struct MenuEntry {
    enum class Action { none, switchTo, rename, exportBar, remove };
    std::string title;
    Action action = Action::none;
    bool isEnabled = true;
    bool isDestructive = false;

    bool isDivider() const { return title.empty(); }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};
// "Switch to This Bar" (off for the showing bar), "Rename", a divider,
// "Export Bar…", and with more than one bar a divider and "Delete".
// indexHeld: the list of bars could not be read, so Rename and Delete are
// off (the store would refuse them).
std::vector<MenuEntry> barMenu(bool isShowing, std::size_t barCount, bool canExport, bool indexHeld = false);

// The note in place of "New Bar" while the list of bars is held: why, what
// that means, and which bars show a name made from their file, not their own
// (the first maxNamesInNote, whole, then how many more).
inline constexpr std::size_t maxNamesInNote = 10;
std::string heldIndexNote(const std::string& error, const std::vector<std::string>& namedByFile);

} // namespace vellquin::SidebarRules
