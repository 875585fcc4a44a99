#pragma once
// The Manager window's left column: one list naming everything the window
// can show, from top to bottom "Settings", "Review" (only while a proposal
// waits), the "Bars" section, the "Sessions" section, "Advanced" and
// "About", with the app's icon, name and version in a footer under it.
// Picking a row sets the route; the view follows the route. The list is
// built again whenever the bars, the accounts or the pending proposal
// change; when only the showing bar changes, the mark moves.
//
// The bars section makes, renames, switches, reorders, exports and removes
// bars, each through one call into the library store; a bar row takes
// dropped shortcut ids (one UUID a line) and moves those shortcuts to its
// bar. The "Sessions" section lists the accounts in their own order, makes
// a new one ("New Session", the free name, its name field open and empty),
// renames one in place and deletes one from its row's context menu (through
// deleteSession, which decides whether to ask). Names are shown as plain
// text. Main thread only.

#include "Features/Manager/ManagerRoute.hpp"
#include "Features/Manager/SidebarRules.hpp"
#include "Library/Bar.hpp"
#include "Library/Session.hpp"
#include "Support/Executor.hpp"
#include "UI/MenuPopover.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class LibraryStore;
class ProposalInbox;

class ManagerSidebar : public Gtk::Box {
public:
    // The text a bar row drags when the bars are reordered: this prefix and
    // the bar's UUID.
    static constexpr std::string_view barDragPrefix = "vellquin-bar ";

    // The store, the route and the inbox (none: no review row) must outlive
    // it.
    ManagerSidebar(ManagerRoute& route, LibraryStore& store, ProposalInbox* inbox, Executor& executor);
    ~ManagerSidebar() override;

    // Writes a bar as a proposal document; unset leaves "Export Bar…" off.
    std::function<void(ID<Bar>)> exportBar;
    // Deletes an account; unset, "Delete" does nothing.
    std::function<void(ID<Session>)> deleteSession;

    // The rows again from the store and the inbox, when what they show
    // changed: rows made anew under a press lose its click, and the store
    // tells of changes the rows do not show.
    void rebuild();

    // New Bar: the free name, the new bar selected, its name field open and
    // empty.
    void newBar();
    // Runs one entry of a bar row's context menu.
    void perform(SidebarRules::MenuEntry::Action action, ID<Bar> bar);
    // The context menu of a bar's row.
    std::vector<SidebarRules::MenuEntry> menuFor(ID<Bar> bar) const;
    // Moves the shortcuts whose ids the items hold to the bar, one at a
    // time, stopping at the first the store refuses; true when at least
    // one moved.
    bool accept(const std::vector<std::string>& items, ID<Bar> bar);
    // A dragged bar dropped onto a bar's row, above or below its middle.
    void dropBar(ID<Bar> dragged, ID<Bar> onto, bool below);

    // New Session: the free name, the new account selected, its name field
    // open and empty.
    void newSession();
    // The entries of an account row's context menu.
    enum class SessionAction { rename, remove };
    void perform(SessionAction action, ID<Session> session);

    SidebarRules::RenameField& renameField() { return rename_; }
    Gtk::ListBox& list() { return list_; }
    // The row standing for the selection; null when there is none.
    Gtk::ListBoxRow* rowFor(const ManagerSelection& selection) const;
    // The open name field, null when none is open.
    Gtk::Widget* nameField() const { return nameField_; }

private:
    struct Row;
    // Moves the keyboard to the next row up (-1) or down that takes it.
    bool step(int by);
    void pickWithArrows(Row& row);
    // The context menu of the bar or account row the keyboard is on.
    bool openMenuOfFocusedRow();
    void addHeader(const std::string& title);
    // A line that says something about the rows above it.
    void addNote(const std::string& text);
    Row& addRow(std::optional<ManagerSelection> value);
    void addSettingsRow(const ManagerSelection& value, const std::string& title, const std::string& symbol);
    void addReviewRow();
    // The review row's badge: the count Apply shows, hidden at 0.
    void countReview();
    void addBarRow(const Bar& bar, bool isShowing);
    void addSessionRow(const Session& session);
    Gtk::Widget& footer();
    void showMenu(ID<Bar> bar, Gtk::Widget& row, double x, double y);
    void showSessionMenu(ID<Session> session, Gtk::Widget& row, double x, double y);
    void popUpMenu(const Glib::RefPtr<Gio::Menu>& model, Gtk::Widget& row, double x, double y);
    // Opens the name field of a bar's or an account's row on `current` and
    // builds the rows again; Return stores the name.
    void openRename(const ManagerSelection& row, std::string current);
    // Selects a bar or an account just made and opens its name field empty.
    void openNew(const ManagerSelection& made);
    // The plain "+ title" button row under a section.
    void addNewButton(const std::string& title, void (ManagerSidebar::*action)());
    void followRoute();
    // The showing bar changed: its mark moves.
    void showingChanged();
    // Marks the bar's row as showing or not; false when it has no row to
    // mark (a name field open in it, or no such bar).
    bool markShowing(ID<Bar> bar, bool isShowing);
    void openNameField(Gtk::Box& content, const ManagerSelection& value);

    ManagerRoute& route_;
    LibraryStore& store_;
    ProposalInbox* inbox_;
    Gtk::ListBox list_;
    std::vector<Row*> rows_;
    SidebarRules::RenameField rename_;
    Gtk::Widget* nameField_ = nullptr;
    Gtk::Label* reviewBadge_ = nullptr;
    // The bar marked as showing when the rows were made or last marked.
    std::optional<ID<Bar>> marked_;
    // What the rows were made from.
    struct Drawn {
        bool review = false;
        std::vector<Bar> bars;
        std::optional<ID<Bar>> showing;
        std::vector<Session> sessions;
        std::string note;
        std::optional<ManagerSelection> renaming;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    Drawn drawn() const;
    std::optional<Drawn> drawn_;
    // The rows made anew whatever they show.
    void remake();
    // Picks made while the list follows the route are not the person's.
    bool following_ = false;
    MenuPopover menu_{*this};
    Glib::RefPtr<Gio::SimpleActionGroup> menuActions_;
    std::optional<ID<Bar>> menuBar_;
    Glib::RefPtr<Gio::SimpleActionGroup> sessionActions_;
    std::optional<ID<Session>> menuSession_;
    std::vector<sigc::connection> connections_;
    Executor& executor_;
    Lifetime life_;
};

} // namespace vellquin
