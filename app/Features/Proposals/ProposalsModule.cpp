/*
 * Links the inbox that holds a proposal, the review screen that shows it and the ports the root
 * assigns. The callbacks given to the inbox and the screen hold the module weakly and look up
 * their port when they run, so most ports may be assigned after make(). Proposals come in through
 * present() or readDocument(), and both then ask for the Manager window. Account removals run the
 * other way: the inbox asks for them, they are queued, and a later executor turn or settle()
 * carries them out.
 */
#include "Features/Proposals/ProposalsModule.hpp"

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"
#include "Platform/Log.hpp"
#include "Storage/JSONStoreCore.hpp"
#include "Storage/LibraryStore.hpp"

#include <sigc++/adaptors/track_obj.h>

#include <stdexcept>
#include <utility>

namespace vellquin {

ProposalsModule::ProposalsModule(Executor& executor, LibraryStore& store, RemoteIconStore& icons)
    : executor_(executor),
      store_(store),
      inbox_(std::make_unique<ProposalInbox>(executor)),
      reviewIcons_(std::make_unique<IconRenderer>(icons, false)) {}

// Defined here, where IconRenderer and ProposalReviewView are complete types; the header only
// forward-declares them, and the owning members need the full types to destroy them.
ProposalsModule::~ProposalsModule() = default;

// Two steps, because weak_from_this() gives an empty pointer until a shared_ptr owns the module:
// calling wire() from the constructor would leave every callback with nothing to lock.
std::shared_ptr<ProposalsModule> ProposalsModule::make(Executor& executor, LibraryStore& store,
                                                       RemoteIconStore& icons) {
    std::shared_ptr<ProposalsModule> module(new ProposalsModule(executor, store, icons));
    module->wire();
    return module;
}

void ProposalsModule::wire() {
    std::weak_ptr<ProposalsModule> weak = weak_from_this();
    // A bookmark a document carries counts only when it is one of ours.
    inbox_->verify = [weak](const Bookmark& bookmark) {
        // The locked pointer keeps the module alive for the length of the call. With the module
        // gone or the port unset the answer is false, so no bookmark counts as ours.
        auto module = weak.lock();
        return module && module->verify && module->verify(bookmark);
    };
    inbox_->reachPath = [weak](const std::string& path) -> std::optional<Bookmark> {
        auto module = weak.lock();
        return module && module->reach ? module->reach(path) : std::nullopt;
    };
    // Accounts go after the apply has returned, each written at once.
    inbox_->removeSession = [weak](ID<Session> id) {
        auto module = weak.lock();
        if (!module) return;
        // One token covers the whole batch: it is taken with the first id queued and held until
        // removeSessions() lets it go.
        if (module->removals_.empty()) module->removalsExpected_ = JSONStoreCore::expectChange("an account's removal");
        module->removals_.push_back(id);
        // Each id posts a turn, but the first turn to run takes the whole queue. With three
        // accounts removed in one apply, that turn handles all three and the other two find an
        // empty list.
        module->executor_.post([weak] {
            if (auto module = weak.lock()) module->removeSessions(false);
        });
    };
}

void ProposalsModule::removeSessions(bool quitting) {
    // The queue is emptied before the loop, so the loop walks a list of its own even if a deletion
    // queues another id.
    const std::vector<ID<Session>> removing = std::exchange(removals_, {});
    for (ID<Session> id : removing) {
        if (deleteSession && !quitting) {
            deleteSession(id);
            continue;
        }
        store_.removeSession(id);
        // Flushed inside the loop, so one account's removal is handed on for writing before the
        // next is begun.
        store_.flush();
    }
    removalsExpected_.reset();
}

void ProposalsModule::settle() {
    // The inbox goes first: putting its change in place can queue account removals. Their posted
    // turns would no longer run at this point, so the next call makes them directly.
    inbox_->settle(store_);
    removeSessions(true);
}

void ProposalsModule::present(ProposalInbox::Reviewed reviewed, ProposalInbox::OnDecision decide) {
    // Reviewed once, by the tool service: the inbox reviews it again only
    // if the library changed since.
    inbox_->presentReviewed(std::move(reviewed), std::move(decide), store_);
    // Asked for only after the inbox has the proposal, so the page has something to draw when it
    // opens.
    if (showManager) showManager("proposal");
}

void ProposalsModule::readDocument(const std::filesystem::path& file, Alert alert) {
    // Reviewed against the library as read, never against the empty stand-in
    // of a store still reading it.
    if (store_.isLoading()) {
        // The whole call is put off and starts again from the top once the store has loaded; until
        // then the inbox and the Manager are left alone. The path and alert are captured by value
        // because the caller's are gone by then.
        std::weak_ptr<ProposalsModule> weak = weak_from_this();
        store_.whenLoaded([weak, file, alert = std::move(alert)] {
            if (auto module = weak.lock()) module->readDocument(file, alert);
        });
        return;
    }
    const std::string fileName = file.filename().string();
    // The reading step runs on the inbox's worker after this call has returned, so it captures
    // copies and does not touch the module.
    inbox_->presentLater({[file, fileName] {
                              Proposal proposal = ProposalFiles::ready(file);
                              Log::app().notice("opened " + fileName + " for review");
                              return proposal;
                          },
                          fileName,
                          {},
                          [alert = std::move(alert), fileName](std::exception_ptr failure) {
                              // Rethrown to sort the failure by type. A Failure is reported with
                              // its own details; another exception is first wrapped in one under
                              // the file's name, so both reach the person through the same report.
                              try {
                                  std::rethrow_exception(failure);
                              } catch (const ProposalFiles::Failure& unread) {
                                  ProposalFiles::report(unread, alert);
                              } catch (const std::exception& other) {
                                  ProposalFiles::report(ProposalFiles::Failure(fileName, other.what()), alert);
                              }
                          }},
                         store_);
    // Asked for while the document may still be being read, which lets the screen show its reading
    // face with Cancel.
    if (showManager) showManager("proposal");
}

Gtk::Widget* ProposalsModule::reviewPage() {
    // Shown again, it takes the keyboard as a new one would (on its map).
    if (ProposalReviewView* kept = reviewPage_.get()) return kept;
    std::weak_ptr<ProposalsModule> weak = weak_from_this();
    auto* view = Gtk::make_managed<ProposalReviewView>(*inbox_, store_, executor_, reviewIcons_.get());
    // A copy made once: panels assigned to the module after the page exists do not reach it.
    view->documentPanels = documentPanels;
    view->openDocument = [weak](const std::filesystem::path& file) {
        if (auto module = weak.lock(); module && module->openDocument) module->openDocument(file);
    };
    view->refusal = [weak](const URL& address) -> std::optional<std::string> {
        auto module = weak.lock();
        return module && module->refusal ? module->refusal(address) : std::nullopt;
    };
    view->appName = [weak](const std::string& id) -> std::optional<std::string> {
        auto module = weak.lock();
        return module && module->appName ? module->appName(id) : std::nullopt;
    };
    // Looked at once, when the page is made. The page is kept, so editProposed must be set before
    // the first reviewPage() for its rows to have edit buttons.
    if (editProposed) {
        view->onEdit = [weak](const Shortcut& shortcut, bool member) {
            if (auto module = weak.lock(); module && module->editProposed) module->editProposed(shortcut, member);
        };
    }
    // The row open in the drawer is highlighted for as long as the view lives.
    auto followDrawer = [weak, view] {
        auto module = weak.lock();
        if (module && module->editingProposed) view->setEditing(module->editingProposed());
    };
    // Called once by hand, since the signal tells only of later changes and the drawer may already
    // be open.
    followDrawer();
    // The slot holds a bare pointer to the view; track_obj disconnects it when the view is
    // destroyed.
    drawerChanged_.connect(sigc::track_obj(followDrawer, *view));
    view->mint = [weak](const std::string& path) {
        auto module = weak.lock();
        // There is no bookmark that means none here, so a missing module or port has to be an
        // exception.
        if (!module || !module->mint) throw std::runtime_error("the app is closing");
        return module->mint(path);
    };
    view->firstSight = [weak](ProposalInbox::Presentation presentation) {
        auto module = weak.lock();
        // Relies on presentation numbers that rise. With seen_ at 3, number 4 answers true and
        // moves seen_ to 4; asking again for 4, or for 3, answers false.
        if (!module || presentation <= module->seen_) return false;
        module->seen_ = presentation;
        return true;
    };
    // The rows drawn at construction knew no edit handler.
    view->redraw();
    reviewPage_.keep(view);
    return view;
}

void ProposalsModule::followDesktop(bool dark) { reviewIcons_->setDarkAppearance(dark); }

void ProposalsModule::exportBar(ID<Bar> id, Gtk::Window* parent) {
    // An id that no bar in the store has exports nothing and opens no panel.
    for (const Bar& bar : store_.bars()) {
        if (bar.id == id) ProposalFiles::exportBar(documentPanels, parent, bar, store_);
    }
}

void ProposalsModule::exportShortcut(const Shortcut& shortcut, Gtk::Window* parent) {
    ProposalFiles::exportShortcut(documentPanels, parent, shortcut, store_);
}

void ProposalsModule::chooseDocument(Gtk::Window* parent, std::function<void(const std::filesystem::path&)> chosen) {
    ProposalFiles::chooseAndOpen(documentPanels, parent, std::move(chosen));
}

} // namespace vellquin
