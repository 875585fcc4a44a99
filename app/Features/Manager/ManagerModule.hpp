#pragma once
// The Manager feature: the route, the window and its view. Whoever wants
// the window to show something sets the route and shows the window in one
// call, request(): the route's text (see ManagerRequest) first, the window
// second.
//
// The pane always edits the bar its title names: a bar picked in the
// sidebar (or routed to from outside) becomes the showing bar, and when the
// showing bar changes from outside (the hot keys, the wheel, the own menu,
// the removal of a bar) a bar selection follows it.
//
// Ports in (assigned once by the root, holding their owner weakly):
// exportBar and the account operations (accounts). Accounts show in
// SessionDetailView; deleting one from the sidebar asks first when
// shortcuts use it or sites left data in it. In: followTray(), which shows the window with a notice while
// no tray shows the app's icons. Out: the route, the window, the view
// (after the first show). Main thread only.

#include "Features/Manager/ManagerRoute.hpp"
#include "Features/Manager/ManagerView.hpp"
#include "Features/Manager/SessionDetailView.hpp"
#include "Features/Manager/ManagerWindowController.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace vellquin {

class AppSettings;
class LibraryStore;
class ProposalInbox;

class ManagerModule : public std::enable_shared_from_this<ManagerModule> {
public:
    // The settings, the store and the inbox (may be null) must outlive it.
    static std::shared_ptr<ManagerModule> make(AppSettings& settings, LibraryStore& store, ProposalInbox* inbox);
    ~ManagerModule();
    ManagerModule(const ManagerModule&) = delete;
    ManagerModule& operator=(const ManagerModule&) = delete;

    // Writes a bar as a proposal document; unset, "Export Bar…" is off.
    std::function<void(ID<Bar>)> exportBar;
    // Counting an account's sites, emptying its data, deleting it; unset
    // parts do nothing.
    SessionDetailView::Operations accounts;
    // How the account questions are asked; unset: a dialog over the window.
    AskSessionQuestion ask;

    // Routes as the text asks, then shows the window.
    void request(std::string_view text);
    void request(const ManagerRequest& request);
    // Shows the window on what the route holds.
    void show();
    // The page for a kind of selection, handed to the view now or when it
    // is made.
    void setPageProvider(ManagerSelection::Kind kind, ManagerView::PageProvider provider);

    // Shows the window with the notice when `noWatcher` fires, and hides
    // the notice when `appeared` fires. The signals must outlive the module.
    void followTray(sigc::signal<void()>& noWatcher, sigc::signal<void()>& appeared);
    bool isNoticeShown() const { return noticeShown_; }

    // At quit: the window's frame is written.
    void willTerminate() { window_->saveFrame(); }

    ManagerRoute& route() { return route_; }
    ManagerWindowController& window() { return *window_; }
    // Null before the first show().
    ManagerView* view() const { return view_; }

private:
    ManagerModule(AppSettings& settings, LibraryStore& store, ProposalInbox* inbox);
    void wire();
    // A bar selection names the showing bar.
    void followShowingBar();
    // The sidebar's "Delete": at once for an account nobody uses and that
    // holds no data, else behind the question.
    void deleteFromSidebar(ID<Session> id);
    void askQuestion(const SessionQuestion& question, std::function<void(bool)> answer);
    // The account operations as the views get them: through the module, so
    // ports set later still reach them.
    SessionDetailView::Operations accountOperations();

    AppSettings& settings_;
    LibraryStore& store_;
    ProposalInbox* inbox_;
    ManagerRoute route_;
    std::unique_ptr<ManagerWindowController> window_;
    ManagerView* view_ = nullptr;
    bool noticeShown_ = false;
    std::map<ManagerSelection::Kind, ManagerView::PageProvider> providers_;
    std::vector<sigc::connection> connections_;
};

} // namespace vellquin
