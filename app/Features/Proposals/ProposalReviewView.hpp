#pragma once
// The review screen: the inbox's one pending proposal, bar by bar, with a
// section each for moves between bars, bar renames, bar removals and
// accounts; a checkbox per entry that leaves it out, the summary sentence,
// Cancel and Apply. Nothing here writes the library: checkboxes change the
// inbox's left-out set, "Choose…" gives a proposed file or folder the
// bookmark of the item picked, the edit button hands the shortcut to the
// Manager's editor, and Apply hands the inbox the presentation number the
// screen shows, so a proposal replaced a moment before is never applied
// unseen.
//
// The screen keeps no state of its own: every redraw reads the inbox. A
// change of the inbox redraws once on the next idle turn (a checkbox is
// never destroyed inside its own handler); a change of the store's library,
// bars or accounts makes the inbox review again. Texts from documents and
// assistants are shown as plain text with direction controls neutralised.
// Main thread only.

#include "Features/Proposals/ProposalFiles.hpp"
#include "Library/Bookmark.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/ProposalEntry.hpp"
#include "Proposal/ProposalReview.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class IconRenderer;
class LibraryStore;
class ProposalInbox;

class ProposalReviewView : public Gtk::Box {
public:
    // Everything given must outlive the view; icons may be null (kind
    // symbols only).
    ProposalReviewView(ProposalInbox& inbox, LibraryStore& store, Executor& executor, IconRenderer* icons);
    ~ProposalReviewView() override;

    // The Manager's editor: a proposed shortcut to edit, and whether it is a
    // group member. Without it rows have no edit button.
    std::function<void(const Shortcut&, bool member)> onEdit;
    // The empty screen's "Import…": the panels it asks through, and the
    // document to open.
    ProposalFiles::Panels documentPanels;
    std::function<void(const std::filesystem::path&)> openDocument;
    // The bookmark of a picked file or folder; throws when it cannot be made.
    std::function<Bookmark(const std::string& path)> mint;

    // The row highlighted as open in the editor.
    void setEditing(std::optional<ID<Shortcut>> id);
    // Draws from the inbox now rather than on the next idle turn.
    void redraw();

    // For tests and the test driver.
    Gtk::Button* applyButton() const { return applyButton_; }
    Gtk::Button* cancelButton() const { return cancelButton_; }
    Gtk::ListBox* list() const { return list_; }

private:
    struct Section {
        std::string caption;
        std::string symbol;
    };

    void scheduleRedraw();
    void drawEmpty();
    void drawContent(const ProposalReview& review);
    Gtk::Widget* header(const ProposalReview& review);
    Gtk::Widget* footer(const ProposalReview& review);
    void barSection(const BarReview& bar);
    void addRow(Gtk::Widget& content, std::size_t section);
    std::size_t beginSection(Section section);

    Gtk::Widget* itemRow(const ItemReview& item, const BarReview& bar, bool shadowed);
    Gtk::Widget* moveRow(const MoveReview& move);
    Gtk::Widget* renameRow(const BarRenameReview& rename);
    Gtk::Widget* barRemovalRow(const BarRemovalReview& removal);
    Gtk::Widget* sessionRow(const SessionReview& account);
    Gtk::Widget* checkbox(const ProposalEntry& entry, bool writes, bool shadowed);
    Gtk::Widget* glyph(const ItemReview& item, const std::optional<Shortcut>& resolved);
    std::optional<Shortcut> resolved(const ItemReview& item, const BarReview& bar);
    void choose(const ItemReview& item, const std::string& path);
    void setLeftOut(const ProposalEntry& entry, bool leave);

    ProposalInbox& inbox_;
    LibraryStore& store_;
    IconRenderer* icons_;
    std::optional<ID<Shortcut>> editing_;
    // The presentation drawn: what Apply and Cancel decide on.
    std::uint64_t shown_ = 0;
    // While Apply writes: the store's changes are the apply's own, and the
    // inbox reviews once more when it is done.
    bool applying_ = false;
    Gtk::Widget* face_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    Gtk::Button* applyButton_ = nullptr;
    Gtk::Button* cancelButton_ = nullptr;
    std::vector<Section> sections_;
    std::vector<std::size_t> rowSections_;
    Scheduled pending_;
    bool redrawPending_ = false;
    std::vector<sigc::connection> connections_;
    Executor& executor_;
    // Also drops a chooser's answers that come after the view is gone.
    Lifetime life_;
};

} // namespace vellquin
