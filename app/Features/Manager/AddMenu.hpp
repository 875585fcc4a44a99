#pragma once
// The "Add" menu of a bar's pane: a new shortcut of every kind, each made at
// the end of the shown bar's top level, in the menu bar, in one
// LibraryStore::mutate, and then opened in the editor (onEdit) — a link,
// apps or files and folders chosen in a panel (only the last one opens), an
// app of the catalogue of links into apps, a link to be pasted from one, a
// link filled in from a template, a group, a divider. The catalogue is read
// each time the menu is built, so apps installed meanwhile show.
//
//   A Link
//   An App…
//   A File or a Folder…
//   Into an App ▸   (absent when the catalogue is empty)
//     <installed apps>
//     Not installed here: <the other apps>
//   ───
//   A Group
//   A Divider
//
// Main thread only.

#include "Core/EditorOpening.hpp"
#include "Features/Opening/DeepLinkCatalog.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Library/Shortcut.hpp"
#include "Support/Executor.hpp"
#include "Platform/MenuModel.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class MenuButton;
}

namespace vellquin {

class LibraryStore;

class AddMenu : public std::enable_shared_from_this<AddMenu> {
public:
    enum class Pick { apps, filesOrFolders };
    using Drafts = std::vector<TargetFactory::Draft>;
    using OnEdit = std::function<void(const Shortcut&, std::optional<ID<Shortcut>> parent, const EditorOpening&)>;

    // The store and the executor must outlive the menu.
    AddMenu(LibraryStore& store, Executor& executor);

    OnEdit onEdit;
    // The panel for apps or files and folders; answers the drafts in its
    // order, none when cancelled.
    std::function<void(Pick, std::function<void(Drafts)>)> pick;
    // The catalogue of links into apps, in its order.
    std::function<std::vector<DeepLinkCatalog::App>()> catalogue;

    // The menu's lines, the catalogue read now.
    std::vector<MenuRow> entries();
    // One shortcut of the target at the end of the top level, then onEdit.
    void addTarget(Target target, std::string name, const EditorOpening& opening);
    // The panel, asked as the loop next turns (once the menu has closed),
    // then one shortcut per draft in one edit; the last opens.
    void add(Pick pick);

    // The button shows "Add" with the "plus" symbol and builds the menu
    // afresh each time it opens (its actions under "add"); it keeps the
    // menu alive.
    static void attach(const std::shared_ptr<AddMenu>& menu, Gtk::MenuButton& button);

private:
    void ask(Pick choice);
    MenuRow appMenu(const DeepLinkCatalog::App& app);

    LibraryStore& store_;
    Executor& executor_;
    Lifetime life_;
};

} // namespace vellquin
