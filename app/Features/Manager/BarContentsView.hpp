#pragma once
// The Manager's middle pane for a bar (the window's title, the bar's name or
// "Bar", is the Manager view's): a toolbar (with places at its start
// and end for the add menu and import, and the field "Search this bar"), a
// place for the menu-bar strip, and the bar's shortcuts as an outline (a
// Gtk::ListView over the lines of BarOutline::lines, the lines between
// those that stayed at its start and end replaced in one splice per
// redraw; filled from nothing, it lists the lines that fit in view first
// and the rest on the next frame), or, for a bar without shortcuts, a
// placeholder with an "Add" menu.
//
// The showing bar held after a damaged file (LibraryStore's hold) shows a
// page of its own instead: the bar's name, that its file could not be read,
// where the damaged copy was put and what to do, with "Start Afresh" when
// the copy is in place. The toolbar and drops are off meanwhile, so no edit
// is offered that would only be lost.
//
// It shows the library the store shows and keeps no copy: every change is
// one LibraryStore::mutate (a drop of several items included), and it is
// drawn again whenever the library or the bars change. The selection is the
// shortcut open in the editor drawer (`editing`); picking a line asks for it
// with `onEdit`.
//
// Drags: a line carries its id's UUID text and shows its icon and name;
// dropped on a line's upper or lower half it moves there
// (Library::outlineMove), and on the middle of a group's line that can hold
// it, into the group at its end (BarOutline::dropZone), never while
// searching. The place is drawn as it would land: a line between two lines,
// or the group's line framed.
// Files and addresses dropped anywhere become new shortcuts at the end of
// the top level, out of the menu bar; only files, http, https and schemes
// an installed app takes are kept.
//
// Rows (BarContentsRow.cpp): indent, fold dot, icon, name, account mark,
// member count, menu-bar switch, edit and delete buttons, context menu.
// Main thread only.

#include "Core/EditorOpening.hpp"
#include "Features/Manager/BarOutline.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Library/Bar.hpp"
#include "Support/Lifetime.hpp"
#include "UI/Dialogs.hpp"
#include "UI/MenuPopover.hpp"

#include <giomm/listmodel.h>
#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellquin {

class IconRenderer;
class LibraryStore;
class MiniSwitch;

class BarContentsView : public Gtk::Box {
public:
    using OnEdit = std::function<void(const Shortcut&, std::optional<ID<Shortcut>> parent, const EditorOpening&)>;
    // What drops need: whether an installed app takes an address, and the
    // makings of a shortcut from a URL (throws for an item that cannot be
    // read).
    struct Drops {
        std::function<bool(const URL&)> hasApp;
        std::function<TargetFactory::Draft(const URL&)> draft;
    };

    // The store (and the renderer, when given) must outlive the view.
    BarContentsView(ID<Bar> barID, LibraryStore& store, IconRenderer* icons, Drops drops);
    ~BarContentsView() override;

    // Set by the owner: opening a shortcut in the drawer, the shortcut open
    // there, and writing a group as a document (unset: no "Export Group…").
    OnEdit onEdit;
    std::function<std::optional<ID<Shortcut>>()> editing;
    std::function<void(const Shortcut&)> exportGroup;

    ID<Bar> barID() const { return barID_; }
    // Shows another bar in the same pane, as a pane made for it would show
    // it, in the rows the list already has. Until the store shows that bar,
    // the pane keeps what it drew.
    void showBar(ID<Bar> bar);
    // Shows the bar as a pane just made for it would: a pane kept while
    // another page showed, back in the window.
    void startOver(ID<Bar> bar);
    // The selection follows `editing` again.
    void followEditing();
    // Deletes at once, or asks first for a group with members.
    void remove(const Shortcut& shortcut);
    // The drop: true when at least one shortcut was added.
    bool accept(const std::vector<URL>& urls);
    // A drag of the line at `from` dropped before the line at `to` (the
    // line count: after the last).
    bool reorder(std::int64_t from, std::int64_t to);
    // Moves the shortcut to the end of the group (none: the top level).
    void move(const Shortcut& shortcut, std::optional<ID<Shortcut>> into);

    const std::string& search() const { return search_; }
    void setSearch(const std::string& text);
    const std::unordered_set<ID<Shortcut>>& expanded() const { return expanded_; }
    void setExpanded(ID<Shortcut> group, bool open);
    // The top-level shortcuts in the menu bar, for the strip.
    std::vector<Shortcut> inMenuBar() const;
    const std::optional<Shortcut>& pendingDeletion() const { return pendingDeletion_; }
    // The delete question's answer.
    void answerDeletion(bool confirmed);

    // The context menu of a line, as shown.
    Glib::RefPtr<Gio::Menu> contextMenu(const Shortcut& shortcut, const Library::OutlineRow& row);

    // Places for the add menu and import, at the toolbar's two ends, the
    // "Add" menu of the placeholder, and the menu-bar strip (shown only
    // while the bar has shortcuts).
    Gtk::Box& toolbarStart() { return toolbarStart_; }
    Gtk::Box& toolbarEnd() { return toolbarEnd_; }
    Gtk::MenuButton& emptyAddButton() { return emptyAdd_; }
    // The keyboard on that line of the outline when it has it, else on the
    // selected line; `said` is said with the line it lands on (what the
    // action that brought it there did).
    void focusOutline(std::optional<ID<Shortcut>> line = std::nullopt, const Glib::ustring& said = {});
    Gtk::Box& stripSlot() { return strip_; }

    // For tests and benchmarks.
    Gtk::SearchEntry& searchField() { return searchField_; }
    Gtk::ListView& list() { return list_; }
    const std::vector<BarOutline::Line>& lines() const { return lines_; }
    // How many lines have their item made.
    std::size_t itemsMade() const { return items_.size(); }
    bool showsPlaceholder() const { return content_.get_visible_child_name() == "empty"; }
    // The page for a bar whose file could not be read, and its parts.
    bool showsDamage() const { return content_.get_visible_child_name() == "damaged"; }
    const Gtk::Label& damageHeading() const { return damageHeading_; }
    const Gtk::Label& damageText() const { return damageText_; }
    Gtk::Button& startAfreshButton() { return startAfresh_; }
    // Whether the bar shown is held after a damaged file.
    bool isHeld() const;
    // The row widget showing a line, when the list has made it.
    Gtk::Widget* rowFor(ID<Shortcut> id) const;
    // The lines' context menu.
    MenuPopover& contextMenuPopover() { return menu_; }
    // What a drop on a row (at the line's position, on its lower half or
    // not) or on the list does with a dropped value.
    bool dropped(const Glib::ValueBase& value, std::optional<std::int64_t> offset);
    // A drop on a line: before or after it as dropped() does, or into the
    // group the line shows, at the end of its members, for a dragged line
    // the group can hold.
    bool dropOnLine(const Glib::ValueBase& value, ID<Shortcut> line, BarOutline::DropZone zone);
    // Whether a drag of this outline's line is under way, and whether the
    // group can take the line it drags.
    bool takesDraggedLine(ID<Shortcut> group) const { return draggedHolders_.count(group) > 0; }
    // Whether what is dragged lands if dropped in that zone of the line:
    // files and addresses always do (at the bar's end); a line of this
    // outline where the move would change something and would not put a
    // group inside itself. Where it would not land, no place is drawn and
    // the pointer says so.
    bool dropLands(ID<Shortcut> line, BarOutline::DropZone zone);
    // A line's row (BarContentsRow.cpp): made once per list item and shown
    // again for whichever line the list gives it.
    class RowView;

private:
    // Its fixed parts are data/ui/bar-contents.ui.
    BarContentsView(const Glib::RefPtr<Gtk::Builder>& layout, ID<Bar> barID, LibraryStore& store,
                    IconRenderer* icons, Drops drops);
    // Closes the question and the menu, and forgets the deletion asked about.
    void putAway();
    // Moves the focus from the outline to the next area, or the one before.
    bool leaveOutline(bool backward);
    // The line the keyboard focus is on, and putting it on a line.
    std::optional<ID<Shortcut>> keyedLine();
    // `said` is said as it lands there.
    void focusLine(ID<Shortcut> id, const Glib::ustring& said = {});
    // The shortcut just deleted here, and its name: the line that takes
    // its place says so.
    std::optional<std::pair<ID<Shortcut>, std::string>> deleted_;
    // A landing waiting for its line's row (focusOutline).
    guint landingTick_ = 0;
    // Opens the editor on the line at the position.
    void openLine(guint position);
    class Item;
    void buildToolbar();
    void showDamage();
    void buildOutline();
    void redraw();
    // Puts `added` lines of order_ from `at` in the list in place of the
    // `removed` there: at once, or, into an empty list, those in view first.
    void fillList(std::size_t at, std::size_t removed, std::size_t added);
    // Whether the store's library is this pane's bar's: not while the store
    // turns to another bar.
    bool showsItsBar() const;
    void askToDelete(const Shortcut& group);
    // The line the keys act on: the focused one, else the selected one.
    Glib::RefPtr<Item> keyedItem() const;
    // A drop target for files, addresses and lines over the widget; over
    // a line that refuses the drop (dropLands) it refuses it too, since it
    // would otherwise answer for the line.
    void addDropTarget(Gtk::Widget& widget, std::function<std::optional<std::int64_t>(double y)> offset);
    // The action a drop target offers for the drop under way: what GTK's
    // own would, or none where the drop would not land.
    static Gdk::DragAction landing(Gtk::DropTarget& target, bool lands);
    // Whether the line under that point of the widget refuses the drag.
    bool refusedAt(Gtk::Widget& widget, double x, double y);
    void showContextMenu(const Shortcut& shortcut, const Library::OutlineRow& row, Gtk::Widget& at, double x,
                         double y);
    void setInMenuBar(ID<Shortcut> id, std::optional<bool> value);
    void addGroupInside(const Shortcut& group);
    void addDividerInside(const Shortcut& group);

    ID<Bar> barID_;
    LibraryStore& store_;
    IconRenderer* icons_;
    Drops drops_;
    std::string search_;
    std::unordered_set<ID<Shortcut>> expanded_;
    std::optional<Shortcut> pendingDeletion_;
    std::vector<BarOutline::Line> lines_;
    // The list's items, by their lines' shortcuts and in the list's order:
    // each made only when the list asks for its line (the list asks for the
    // lines it shows), so 20,000 new lines cost no 20,000 objects.
    std::unordered_map<ID<Shortcut>, Glib::RefPtr<Item>> items_;
    std::vector<Glib::RefPtr<Item>> order_;
    Glib::RefPtr<Item> itemAt(std::size_t position);
    // The next redraw gives each line the item at its place.
    bool reuseInPlace_ = false;
    // Redraws so far: rows the list binds during one are shown once.
    unsigned redraws_ = 0;
    bool following_ = false;
    // Lines enough to fill a pane as tall as a large screen.
    static constexpr std::size_t linesInFirstFrame = 64;
    // The frame that adds the rest of a pane filled from nothing.
    guint fillTick_ = 0;

    Gtk::Box& toolbar_;
    Gtk::Box& toolbarStart_;
    Gtk::Box& toolbarEnd_;
    Gtk::SearchEntry& searchField_;
    Gtk::Box& strip_;
    Gtk::Stack& content_;
    Gtk::Box& placeholder_;
    Gtk::MenuButton& emptyAdd_;
    Gtk::Box& damage_;
    Gtk::Label& damageHeading_;
    Gtk::Label& damageText_;
    Gtk::Button& startAfresh_;
    Gtk::ScrolledWindow& scroller_;
    Gtk::ListView& list_;
    // Holds every part of the layout to the end of the destructor, as
    // members were held: destroyed with its window, the view goes after
    // its children, and the destructor still stops the list's ticks and
    // hands the focus back to its lines.
    const Glib::RefPtr<Gtk::Builder> layout_;
    Glib::RefPtr<Gio::ListModel> model_;
    Glib::RefPtr<Gtk::SingleSelection> selection_;
    MenuPopover menu_{*this};
    // The delete question on screen; answers after the view is gone are dropped.
    Dialogs::Shown question_;
    std::vector<sigc::connection> connections_;
    // The line whose context menu shows, and its place then.
    std::optional<std::pair<ID<Shortcut>, std::size_t>> menuLine_;
    // The apps app lines open, by stored id or path, as AppTargetName
    // shows them: each looked up once.
    std::unordered_map<std::string, std::string> appNames_;
    const std::string& appShown(const AppTarget& app);
    // The line being dragged from this outline, and the groups that can
    // hold it, worked out as its drag begins; none between drags.
    std::optional<ID<Shortcut>> draggedLine_;
    std::unordered_set<ID<Shortcut>> draggedHolders_;
    // dropLands' answers for the drag under way, each worked out once (a
    // pass over the bar's lines).
    std::map<std::pair<ID<Shortcut>, BarOutline::DropZone>, bool> landings_;
    // A menu closed since the last redraw: the row the pointer was over may
    // have moved with its line, still drawn as hovered.
    bool hoverStale_ = false;
    Lifetime life_;
};

} // namespace vellquin
