#pragma once
// Proposals: the inbox that holds the one proposal waiting for review, the
// review screen the Manager shows it on (made once and kept, over a renderer
// of its own that draws only the web-site icons already stored),
// and the documents a person opens, imports and exports. An assistant's
// proposal comes in already reviewed (present()); a document is read and
// reviewed on the inbox's worker (readDocument()); either way the Manager
// is then asked for the review.
//
// Ports in (assigned once by the root, holding their owner weakly):
// reach and verify (the granted folders and the install key's bookmarks,
// for the inbox), deleteSession (an account an applied proposal removes),
// showManager, and the review screen's: refusal and appName (the opener's),
// openDocument, mint, editProposed and editingProposed (the Manager's
// editor drawer; drawerChanged() tells when it changed). documentPanels
// are the panels documents go in and out through. Out: inbox(),
// reviewPage(), the document actions. Main thread only.

#include "Features/Proposals/ProposalFiles.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Library/Bar.hpp"
#include "Library/Bookmark.hpp"
#include "Library/ID.hpp"
#include "Library/Session.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/Proposal.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"
#include "UI/KeptWidget.hpp"

#include <sigc++/signal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace vellquin {

class IconRenderer;
class LibraryStore;
class ProposalReviewView;
class RemoteIconStore;

class ProposalsModule : public std::enable_shared_from_this<ProposalsModule> {
public:
    using Alert = std::function<void(const std::string& title, const std::string& text)>;

    // The store and the icon store must outlive it.
    static std::shared_ptr<ProposalsModule> make(Executor& executor, LibraryStore& store, RemoteIconStore& icons);
    ~ProposalsModule();
    ProposalsModule(const ProposalsModule&) = delete;
    ProposalsModule& operator=(const ProposalsModule&) = delete;

    // A granted folder's bookmark for a path (unset: none).
    Proposal::Reach reach;
    // Whether a bookmark a document carries is one of ours (unset: none is).
    Proposal::BookmarkVerifier verify;
    // Deletes an account an applied proposal removes, its pages and data
    // with it; unset, only the store forgets it.
    std::function<void(ID<Session>)> deleteSession;
    // The Manager window, on a selection.
    std::function<void(std::string_view selection)> showManager;
    // Why a proposed address would not open; unset: every address opens.
    std::function<std::optional<std::string>(const URL&)> refusal;
    // The name of the installed app with the id; unset or none: the id.
    std::function<std::optional<std::string>(const std::string& id)> appName;
    // The review screen's "Import…": the document to open.
    std::function<void(const std::filesystem::path&)> openDocument;
    // The bookmark of a picked file or folder; throws when it cannot be made.
    std::function<Bookmark(const std::string& path)> mint;
    // The Manager's editor on a proposed shortcut (and whether it is a group
    // member); unset, rows have no edit button.
    std::function<void(const Shortcut&, bool member)> editProposed;
    // The proposed shortcut open in the editor, if any.
    std::function<std::optional<ID<Shortcut>>()> editingProposed;
    // The panels documents are exported and imported through.
    ProposalFiles::Panels documentPanels = ProposalFiles::desktopPanels();

    ProposalInbox& inbox() { return *inbox_; }
    // At quit, when the executor turns no more: a change the inbox is
    // still putting in place goes in, and an applied proposal's account
    // removals waiting for their turn are made (the store forgets them and
    // writes; their website data goes with the orphaned data the browser
    // removes when it next loads).
    void settle();

    // An assistant's proposal with the review the tool service made; the
    // call waits on decide.
    void present(ProposalInbox::Reviewed reviewed, ProposalInbox::OnDecision decide);
    // A proposal document the person opened, read and reviewed off the
    // main thread; `alert` says why it could not be read.
    void readDocument(const std::filesystem::path& file, Alert alert);

    // The Manager's page for the "proposal" selection: the review screen,
    // made the first time and the same one after (it follows the inbox
    // while hidden; a large review's rows cost a turn and more to make or
    // take apart at once).
    Gtk::Widget* reviewPage();
    // The editor drawer opened, closed or moved to another row.
    void drawerChanged() { drawerChanged_.emit(); }
    // The review screen's icons follow the desktop's light or dark.
    void followDesktop(bool dark);

    // The Manager's document actions, their panels over `parent`.
    void exportBar(ID<Bar> id, Gtk::Window* parent);
    void exportShortcut(const Shortcut& shortcut, Gtk::Window* parent);
    void chooseDocument(Gtk::Window* parent, std::function<void(const std::filesystem::path&)> chosen);

private:
    ProposalsModule(Executor& executor, LibraryStore& store, RemoteIconStore& icons);
    void wire();
    // Removes the accounts applied proposals left to remove; `quitting`:
    // from the store alone, without loading the browser.
    void removeSessions(bool quitting);

    Executor& executor_;
    LibraryStore& store_;
    std::unique_ptr<ProposalInbox> inbox_;
    std::unique_ptr<IconRenderer> reviewIcons_;
    sigc::signal<void()> drawerChanged_;
    // The latest presentation a review screen has shown.
    ProposalInbox::Presentation seen_ = 0;
    // Accounts applied proposals removed, waiting for the turn after.
    std::vector<ID<Session>> removals_;
    // Marks the removals as decided and not yet written (a forced end).
    std::shared_ptr<const void> removalsExpected_;
    // Last: it lets go of the screen before the inbox the screen reads.
    KeptWidget<ProposalReviewView> reviewPage_;
};

} // namespace vellquin
