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
// never destroyed inside its own handler); a checkbox redraws the header,
// the footer and its own lines only, from the inbox's tallies; a change of
// the store's library, bars or accounts makes the inbox review again. While
// the inbox reads a proposal the screen says so, with Cancel. Texts from documents and
// assistants are shown as plain text with direction controls neutralised.
// Main thread only.
//
// Split by concern: the screen, its faces and its decisions here
// (ProposalReviewView.cpp), the list's lines (ProposalReviewList.cpp) and a
// change's row (ProposalReviewRows.cpp).

#include "Features/Proposals/ProposalFiles.hpp"
#include "Library/Bookmark.hpp"
#include "Library/Library.hpp"
#include "Library/LibraryWalk.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/ProposalEntry.hpp"
#include "Proposal/ProposalReview.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
    // group member. Without it rows have no edit button. Read when rows are
    // drawn: set it, then redraw().
    std::function<void(const Shortcut&, bool member)> onEdit;
    // Why a proposed address would not open (the opener's rule); unset:
    // every address is taken to open.
    std::function<std::optional<std::string>(const URL&)> refusal;
    // The name of the installed app with the id; unset or none: the id.
    std::function<std::optional<std::string>(const std::string& id)> appName;
    // The empty screen's "Import…": the panels it asks through, and the
    // document to open.
    ProposalFiles::Panels documentPanels;
    std::function<void(const std::filesystem::path&)> openDocument;
    // The bookmark of a picked file or folder; throws when it cannot be made.
    std::function<Bookmark(const std::string& path)> mint;
    // True the first time any screen shows this presentation: a proposal
    // that has just arrived takes the keyboard from wherever it is, one
    // come back to keeps it only where nothing else holds it. Unset: only
    // a proposal that replaces what this screen showed takes it.
    std::function<bool(std::uint64_t presentation)> firstSight;

    // The row highlighted as open in the editor.
    void setEditing(std::optional<ID<Shortcut>> id);
    // Draws from the inbox now rather than on the next idle turn.
    void redraw();

    // The keyboard to an entry's line (its edit button), as the editor
    // opened from it closes; false when the line is not in view.
    bool focusEntry(ID<Shortcut> id);
    // What the last Apply or Cancel on this screen did, said where the
    // keyboard lands after it, and the first shortcut it wrote to the
    // showing bar, where it lands.
    struct Decision {
        std::string said;
        std::optional<ID<Shortcut>> landing;
    };
    std::optional<Decision> takeDecision() { return std::exchange(decision_, std::nullopt); }

    // For tests and the test driver.
    Gtk::Button* applyButton() const { return applyButton_; }
    Gtk::Button* cancelButton() const { return cancelButton_; }
    Gtk::ListView& list() { return listView_; }

private:
    ProposalReviewView(const Glib::RefPtr<Gtk::Builder>& layout, ProposalInbox& inbox, LibraryStore& store,
                       Executor& executor, IconRenderer* icons);

    struct Section {
        std::string caption;
        std::string symbol;
    };
    // One line of the list: a section's caption or an entry of the review
    // drawn, by its place there.
    struct Line {
        enum class Kind { caption, barRefused, barEmpty, item, move, rename, removal, session };
        Kind kind;
        std::size_t section;
        std::size_t bar;
        std::size_t index;
    };

    void scheduleRedraw();
    // The scheduled redraw: of the changed states only when the review drawn
    // is still the inbox's.
    void update();
    void drawEmpty();
    // The face shown in place of the review, the others hidden.
    void showFace(Gtk::Box& face);
    void drawContent(const ProposalReview& review, bool samePresentation, bool wasGrowing);
    // On a later turn, once laid out: the focus to the review's first
    // control, when nothing has it (or anything outside has it).
    void takeFocusLater(bool evenFromElsewhere);
    // Adds the next lines of a new review to the list, and posts the rest.
    void growList();
    // The header's words and what they say for the list, from the inbox.
    void refreshHeader();
    void refreshFooter();
    // Whether Apply's change of the presentation drawn is still being made.
    bool busy() const;
    // The spinner, the page's pointer and what a screen reader hears, while
    // busy() and after.
    void refreshBusy();
    void barSection(const BarReview& bar, std::size_t index);
    std::size_t beginSection(Section section);
    void makeList();
    // The header, the footer and the lines whose state changed, for a
    // change of the left-out set or the editing row alone.
    void redrawStates();
    // Only the toggled lines and the lines under them.
    void redrawStates(const std::vector<std::size_t>& toggled);
    void redrawFrame();
    void drawReading(const std::string& fileName);
    void letGoOfLines();
    // Empties the list's rows a turn at a time, then the list.
    void emptyRows();
    unsigned lineState(std::size_t position) const;
    // The widget of a line, made when the list shows it, and put in its
    // cell.
    Gtk::Widget* lineWidget(std::size_t position);
    void fillCell(Gtk::Box& cell, std::size_t position);

    Gtk::Widget* itemRow(const ItemReview& item, const BarReview& bar, bool shadowed);
    Gtk::Widget* moveRow(const MoveReview& move);
    Gtk::Widget* renameRow(const BarRenameReview& rename);
    Gtk::Widget* barRemovalRow(const BarRemovalReview& removal);
    Gtk::Widget* sessionRow(const SessionReview& account);
    Gtk::Widget* checkbox(const ProposalEntry& entry, bool writes, bool shadowed);
    Gtk::Widget* glyph(Target::Kind kind, const std::optional<Shortcut>& resolved);
    // The moved shortcut's own icon, from the bar it leaves.
    Gtk::Widget* moveGlyph(const MoveReview& move);
    std::optional<Shortcut> resolved(const ItemReview& item, const BarReview& bar);
    void choose(const ItemReview& item, const std::string& path);
    void setLeftOut(const ProposalEntry& entry, bool leave);
    // Says where the line stands in the whole list, and the first line the
    // page's words too.
    void describeLine(Gtk::Widget& focusStop, std::size_t position);

    // The faces, made once from the layout (proposal-review.ui): the
    // proposal being read, nothing to review, and the review itself with
    // its header, list and footer, whose words the review changes.
    Gtk::Box& reading_;
    Gtk::Label& readingLine_;
    Gtk::Button& readingCancel_;
    Gtk::Box& empty_;
    Gtk::Label& emptyTitle_;
    Gtk::Label& emptyText_;
    Gtk::Button& import_;
    Gtk::Box& content_;
    Gtk::Label& title_;
    Gtk::Label& source_;
    Gtk::Label& summary_;
    // The list is virtual: only the lines in view have widgets. It and its
    // scroller outlive each drawing.
    Gtk::ScrolledWindow& listScroller_;
    Gtk::ListView& listView_;
    Gtk::Label& footerHint_;
    Gtk::Button& footerCancel_;
    Gtk::Button& footerApply_;
    Gtk::Spinner& footerSpinner_;
    ProposalInbox& inbox_;
    LibraryStore& store_;
    IconRenderer* icons_;
    std::optional<ID<Shortcut>> editing_;
    std::optional<Decision> decision_;
    std::optional<ID<Shortcut>> firstWritten() const;
    // The presentation drawn: what Apply and Cancel decide on.
    std::uint64_t shown_ = 0;
    // While Apply writes: the store's changes are the apply's own, and the
    // inbox reviews once more when it is done.
    bool applying_ = false;
    // Whether the page shows that Apply's change is being made.
    bool busyShown_ = false;
    // The face shown in place of the review, if any.
    Gtk::Box* face_ = nullptr;
    Glib::RefPtr<Gio::ListModel> lineModel_;
    // The inbox's review drawn (valid until reviewChanged_), the lines read
    // from it with the state each was drawn in (left out, shadowed,
    // editing), and each bar's entries inside a left-out group.
    const ProposalReview* drawn_ = nullptr;
    bool reviewChanged_ = false;
    std::vector<Line> lines_;
    std::vector<unsigned> lineStates_;
    // The cells the list has bound, with the line each shows.
    std::unordered_map<Gtk::Box*, std::size_t> boundCells_;
    // The header's words (title, source, summary), also said with the first
    // line: a screen reader reads where the focus lands, and the page opens
    // on that line.
    std::string pageWords_;
    std::vector<std::unordered_set<ID<Shortcut>>> shadowed_;
    Gtk::Button* applyButton_ = nullptr;
    Gtk::Button* cancelButton_ = nullptr;
    std::vector<Section> sections_;
    Scheduled pending_;
    // The list's rows are made per line up to manyRows lines, so the lines
    // come linesPerTurn a frame until then: about what a window of the
    // default size shows, whose rows and their layout take about a frame.
    static constexpr unsigned linesPerTurn = 8;
    static constexpr unsigned manyRows = 240;
    guint growTick_ = 0;
    sigc::connection growMapped_;
    // Takes the keyboard once an alert over the window closes.
    sigc::connection alertClosed_;
    void growOnNextFrame();
    void stopGrowing();
    Scheduled shrinking_;
    bool redrawPending_ = false;
    // The lines whose checkbox was toggled since the last drawing; whether
    // every line's state must be looked at instead.
    std::vector<std::size_t> toggled_;
    bool everyState_ = false;
    bool toggling_ = false;
    // The line whose widgets are being made.
    std::size_t building_ = 0;
    std::vector<sigc::connection> connections_;
    Executor& executor_;
    // Whether the screen has drawn anything yet.
    bool drewBefore_ = false;
    // The shortcuts rows show from a bar, found through one index of it:
    // each removal's row walked the whole bar to find its shortcut.
    struct Finding {
        std::shared_ptr<const Library> library;
        PreOrderFinder finder;
    };
    std::unordered_map<ID<Bar>, Finding> finding_;
    const Shortcut* findIn(ID<Bar> bar, ID<Shortcut> id);
    // The list's width in pixels, or an upper bound of it; 0 if unknown.
    int listWidth();
    // Also drops a chooser's answers that come after the view is gone.
    Lifetime life_;
};

} // namespace vellquin
