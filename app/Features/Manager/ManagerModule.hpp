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
// The editor drawer: the DrawerController holds the shortcut open in it
// and the EditorDrawer shows it; both live as long as the module, so the
// open drawer outlasts a closed window. A route change closes the drawer
// first; an edit request (LibraryStore::editRequest) is taken on a later
// turn of the executor than the change that set it, so a route set with it
// has closed the old drawer before the requested shortcut opens.
//
// Ports in (assigned once by the root, holding their owner weakly):
// exportBar and the account operations (accounts); useEditor() gives the
// drawer's form what it needs. Accounts show in SessionDetailView; deleting
// one from the sidebar asks first when shortcuts use it or sites left data
// in it. In: followTray(), which shows the window with a notice while no
// tray shows the app's icons. Out: the route, the window, the view (after
// the first show), the drawer. Main thread only.

#include "Features/Manager/AddMenu.hpp"
#include "Features/Manager/BarContentsView.hpp"
#include "Features/Manager/DrawerController.hpp"
#include "Features/Manager/EditorDrawer.hpp"
#include "Features/Manager/ManagerRoute.hpp"
#include "Features/Manager/ManagerView.hpp"
#include "Features/Manager/SessionDetailView.hpp"
#include "Features/Manager/ManagerWindowController.hpp"
#include "UI/KeptWidget.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace vellquin {

class AppLinkResolver;
class AppSettings;
class BookmarkAccess;
class Executor;
class IconRenderer;
class LibraryStore;
class ProposalInbox;
class WorkspaceApps;

class ManagerModule : public std::enable_shared_from_this<ManagerModule> {
public:
    // The executor, the settings, the store and the inbox (may be null)
    // must outlive it.
    static std::shared_ptr<ManagerModule> make(Executor& executor, AppSettings& settings, LibraryStore& store,
                                               ProposalInbox* inbox);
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
    // The bar pane's add menu: the panel for apps or files and folders, and
    // the catalogue of links into apps; "Import" hands the chosen document
    // to openDocument; chooseDocument is the open panel for it. Unset:
    // nothing chosen, no catalogue, no import.
    std::function<void(AddMenu::Pick, std::function<void(AddMenu::Drafts)>)> pick;
    std::function<std::vector<DeepLinkCatalog::App>()> catalogue;
    std::function<void(const std::filesystem::path&)> openDocument;
    std::function<void(std::function<void(const std::filesystem::path&)> chosen)> chooseDocument;
    // Told when web-site icons arrive, so the strip draws them (may be null).
    sigc::signal<void()>* iconsArrived = nullptr;
    // Writes a shortcut (a group with its members) as a proposal document;
    // unset, the outline offers no "Export Group…".
    std::function<void(const Shortcut&)> exportShortcut;
    // A bar's pane was made: the places of its toolbar and strip can be
    // filled.
    sigc::signal<void(BarContentsView&)>& barContentsMade() { return barContentsMade_; }

    // What the drawer's form is made with; each must outlive the module.
    // Without it the drawer shows its header alone.
    struct Editor {
        IconRenderer& icons;
        AppLinkResolver& resolver;
        WorkspaceApps& apps;
        const BookmarkAccess& bookmarks;
        PageTitle::Fetch fetchTitle;
        // The name of the app the desktop opens folders with, when it has
        // one (a folder's open-with picker names it).
        std::function<std::optional<std::string>()> folderApp = {};
    };
    void useEditor(Editor editor);

    // Opens a shortcut of the shown library in the drawer.
    void edit(const Shortcut& shortcut, std::optional<ID<Shortcut>> parent, const EditorOpening& opening) {
        drawer_->edit(shortcut, parent, opening);
    }

    // Opens a shortcut of the pending proposal in the drawer: what the form
    // writes replaces the proposed entry, never the library, so Apply
    // writes the edited version.
    void editProposed(const Shortcut& shortcut, bool isMember) { drawer_->editProposed(shortcut, isMember); }
    // The proposed shortcut open in the drawer, if any, and when that may
    // have changed.
    std::optional<ID<Shortcut>> editingProposed() const {
        return drawer_->editingProposed() ? drawer_->editing() : std::nullopt;
    }
    sigc::signal<void()>& drawerChanged() { return drawer_->draftChanged(); }

    // Asks for the shortcut in the drawer: the store's edit request first,
    // then the window on the showing bar; the drawer takes the request on
    // a later turn.
    void editShortcut(ID<Shortcut> id, const EditorOpening& opening);

    // Routes as the text asks, then shows the window.
    void request(std::string_view text);
    void request(const ManagerRequest& request);
    // Shows the window on what the route holds.
    void show();
    // The page for a kind of selection, handed to the view now or when it
    // is made.
    void setPageProvider(ManagerSelection::Kind kind, ManagerView::PageProvider provider);
    // A page its provider holds and hands out again: hidden in its place
    // while others show, in this window and the next, rather than taken
    // out (a large page's rows cost a turn and more to take apart).
    void keepPage(Gtk::Widget& page);

    // Shows the window with the notice when `noWatcher` fires, and hides
    // the notice when `appeared` fires. The signals must outlive the module.
    void followTray(sigc::signal<void()>& noWatcher, sigc::signal<void()>& appeared);
    bool isNoticeShown() const { return noticeShown_; }
    // Shows the notices above the page, as they are added, replaced and
    // removed, and the window whenever one that opens it is added; a
    // notice's button runs its action. The notices must outlive the module.
    void followNotices(Notices& notices);
    // An alert of the app's own, over the window in front if any.
    void alert(const std::string& heading, const std::string& text);
    // The same with `action` offered beside closing, under `actionLabel`
    // (none: as alert above).
    void alert(const std::string& heading, const std::string& text, const std::string& actionLabel,
               std::function<void()> action);
    // The question before a quit that would lose changes.
    enum class QuitAnswer { quit, stay, tryAgain };
    void askBeforeQuitting(const std::string& text, std::function<void(QuitAnswer)> answer);

    // At quit: the window's frame is written.
    void willTerminate() { window_->saveFrame(); }

    ManagerRoute& route() { return route_; }
    DrawerController& drawer() { return *drawer_; }
    EditorDrawer& editorDrawer() { return *editorDrawer_; }
    ManagerWindowController& window() { return *window_; }
    // The Manager's window while it is open, else none.
    Gtk::Window* openWindow() const;
    // Null before the first show().
    ManagerView* view() const { return view_; }
    // The bar's pane while the middle pane shows one.
    BarContentsView* barContents() const;

private:
    ManagerModule(Executor& executor, AppSettings& settings, LibraryStore& store, ProposalInbox* inbox);
    void wire();
    void wireDrawer();
    // The drawer's form for a draft, with the editor's parts.
    Gtk::Widget* makeForm(ShortcutDraft& draft, ShortcutEditorView::Inputs inputs);
    Gtk::Widget* makeBarContents(ID<Bar> bar);
    // The pane's add menu, import button and menu-bar strip.
    void fillBarContents(BarContentsView& view);
    // Takes the store's edit request on the executor's next turn.
    void takeEditRequestLater();
    // A bar selection names the showing bar; a window opened before the
    // store knew it takes it as it arrives.
    void followShowingBar();
    // The sidebar's "Delete": at once for an account nobody uses and that
    // holds no data, else behind the question.
    void deleteFromSidebar(ID<Session> id);
    void askQuestion(const SessionQuestion& question, std::function<void(bool)> answer);
    // The account operations as the views get them: through the module, so
    // ports set later still reach them.
    SessionDetailView::Operations accountOperations();
    // A notice's button, found by its key in the notices.
    std::function<void(const std::string&)> noticeAction();

    Executor& executor_;
    AppSettings& settings_;
    LibraryStore& store_;
    ProposalInbox* inbox_;
    ManagerRoute route_;
    std::optional<Editor> editor_;
    // Before the window: the view lets go of the drawer when it goes.
    std::unique_ptr<DrawerController> drawer_;
    std::unique_ptr<EditorDrawer> editorDrawer_;
    std::unique_ptr<ManagerWindowController> window_;
    ManagerView* view_ = nullptr;
    // The bar's pane, kept while another page shows (a review, Settings):
    // made again, a large bar's pane costs a pass over every line as it
    // goes and another as it comes back. Let go before the window and the
    // drawer it uses.
    KeptWidget<BarContentsView> keptPane_;
    // The pages the view keeps hidden in their place while others show.
    std::unordered_set<Gtk::Widget*> keptPages_;
    // The shortcut the open drawer edits: its line takes the keyboard back
    // when the drawer closes.
    std::optional<ID<Shortcut>> edited_;
    // While Return, Enter or Space is down in the window: an editor opened
    // now was opened by keys, and takes the keyboard.
    bool keyed_ = false;
    // Words the next editor opened says as it takes the keyboard (what an
    // add from a panel of its own did); absent, it takes it only when keyed.
    std::optional<std::string> openingSaid_;
    bool noticeShown_ = false;
    // The window opened with nothing routed while the store had no showing
    // bar (its first read still under way): it takes the showing bar when
    // the read brings one, unless something is routed first.
    bool awaitsShowingBar_ = false;
    Notices* notices_ = nullptr;
    std::map<ManagerSelection::Kind, ManagerView::PageProvider> providers_;
    std::vector<sigc::connection> connections_;
    sigc::signal<void(BarContentsView&)> barContentsMade_;
};

} // namespace vellquin
