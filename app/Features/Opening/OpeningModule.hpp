#pragma once
// The opening feature: the desktop's apps and opening (one Workspace),
// folder access (the install key's bookmarks, read once, and the granted
// folders), the opener, the chat workspaces and the app-link resolver over
// them, the drop inbox and its panel (made on first use), and the
// command-line and desktop Services entry. It takes what is dropped on the
// app or sent to it: proposal documents are read for review, everything
// else waits in the drop panel. Alerts go over the app's window in front,
// else (asked from the tray) over the window trayParent names.
//
// Ports in (assigned once by the root, holding their owner weakly):
// showManager, readDocument, anchor and trayParent. Out: the accessors below, reach(), catalogue(),
// open(), openShortcut(), pickFolder(), and the browser's side through
// setPanelBrowser() and setWindowBrowser().
// Main thread only.

#include "Links/OpenedItem.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/DeepLinkCatalog.hpp"
#include "Features/Opening/DropInbox.hpp"
#include "Features/Opening/DropPanel.hpp"
#include "Features/Opening/Opener.hpp"
#include "Features/Opening/PageTitle.hpp"
#include "Features/Opening/RootAccess.hpp"
#include "Features/Opening/ServicesEntry.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Platform/X11Placement.hpp"
#include "Proposal/Proposal.hpp"
#include "Proposal/ShortcutDifference.hpp"
#include "Support/Executor.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class AppSettings;
class IconRenderer;
class LibraryStore;
class RootGrantStore;
class SupportDirectory;
class Workspace;

class OpeningModule : public std::enable_shared_from_this<OpeningModule> {
public:
    using Reach = std::function<std::optional<Bookmark>(const std::string& path)>;

    // Made and wired; the stores and the renderer must outlive it.
    static std::shared_ptr<OpeningModule> make(Executor& executor, AppSettings& settings,
                                               const SupportDirectory& supportDirectory, LibraryStore& store,
                                               RootGrantStore& grants, IconRenderer& icons);
    ~OpeningModule();
    OpeningModule(const OpeningModule&) = delete;
    OpeningModule& operator=(const OpeningModule&) = delete;

    // The Manager window, on a selection (unset: nothing shows).
    std::function<void(std::string_view selection)> showManager;
    // A proposal document to read and show for review, and what to say
    // when it cannot be read (unset: the document is only read).
    using Alert = std::function<void(const std::string& title, const std::string& text)>;
    std::function<void(const std::filesystem::path& file, Alert alert)> readDocument;
    // Where the drop panel opens: the app's own icon (unset: centred).
    std::function<std::optional<X11Placement::Point>()> anchor;
    // The window an alert goes over when none of the app's is in front
    // (unset or none: any of the app's windows that shows).
    std::function<Gtk::Window*()> trayParent;

    Workspace& workspace() { return *workspace_; }
    std::shared_ptr<Workspace> sharedWorkspace() const { return workspace_; }
    const BookmarkAccess& bookmarks() const { return bookmarks_; }
    RootAccess& rootAccess() { return *rootAccess_; }
    Opener& opener() { return *opener_; }
    DropInbox& dropInbox() { return dropInbox_; }
    SlackWorkspaceStore& slackWorkspaces() { return *slackWorkspaces_; }
    AppLinkResolver& appLinkResolver() { return *appLinkResolver_; }
    ServicesProvider& services() { return *services_; }
    // The page-title loads (and their HTTP session) the editors name web
    // shortcuts with.
    std::shared_ptr<const PageTitle> pageTitles() const { return pageTitles_; }
    // A granted folder's bookmark for a path, holding the module weakly.
    Reach reach() const { return opener_->reach; }
    // Opens a shortcut as a click on it would, at the anchor when given.
    Opener::Outcome openShortcut(const Shortcut& shortcut, Opener::Anchor from = std::nullopt) {
        return opener_->open(shortcut, from);
    }
    // The browser's panel and windows, once the root has made them.
    void setPanelBrowser(Opener::PanelBrowser browser) { opener_->setPanelBrowser(std::move(browser)); }
    void setWindowBrowser(Opener::WindowBrowser windows) { opener_->windows = std::move(windows); }
    // Why an address would not open (Opener::refusal); none when it would.
    std::optional<std::string> refusal(const URL& address) const { return opener_->refusal(address); }
    // The name of the installed app with the id, or none.
    std::optional<std::string> appName(const std::string& id);
    // The same, holding the desktop's apps rather than the module: for any
    // thread.
    ShortcutDifference::AppName appNames() const;
    // The catalogue of links into apps, installed apps first, read from the
    // desktop's apps at each call; holds them weakly (gone: empty).
    using Catalogue = std::function<std::vector<DeepLinkCatalog::App>()>;
    Catalogue catalogue() const;
    // Asks the person for a folder to grant, over the window asked from.
    void pickFolder(Gtk::Window* parent) { rootAccess_->pickFolder(parent); }
    Bookmark mintBookmark(const std::string& path) const { return bookmarks_.mint(path); }

    // Routes what the app was asked to open, in order: `vellquin:` addresses
    // show the Manager, everything else is sent as through the Services
    // entry. The sentence for the sender when nothing of it could be taken.
    std::optional<std::string> open(const std::vector<OpenedItem>& items);
    // Reads a proposal document, or tells the person why it cannot be read.
    void openDocument(const std::filesystem::path& file);
    // Links and files for the drop panel: proposal documents open for
    // review, the rest wait in the drop panel; true when anything was taken.
    bool acceptDrop(const std::vector<std::string>& urls);
    // Opens the drop panel (true) or puts it away unless it asks (false).
    void showDropPanel(bool show);
    // The drop panel's window while it shows, else none.
    Gtk::Window* shownPanel();
    void alert(const std::string& title, const std::string& text);

private:
    OpeningModule(Executor& executor, AppSettings& settings, const SupportDirectory& supportDirectory,
                  LibraryStore& store, RootGrantStore& grants, IconRenderer& icons);
    void wire();
    DropPanel& dropPanel();

    Executor& executor_;
    AppSettings& settings_;
    LibraryStore& store_;
    IconRenderer& icons_;
    std::shared_ptr<Workspace> workspace_;
    BookmarkAccess bookmarks_;
    std::unique_ptr<RootAccess> rootAccess_;
    std::unique_ptr<Opener> opener_;
    // Over the preferences file.
    std::unique_ptr<SlackWorkspaceStore> slackWorkspaces_;
    std::unique_ptr<AppLinkResolver> appLinkResolver_;
    std::shared_ptr<PageTitle> pageTitles_ = std::make_shared<PageTitle>();
    DropInbox dropInbox_;
    std::unique_ptr<ServicesProvider> services_;
    // Made on first use.
    std::unique_ptr<DropPanel> dropPanel_;
};

} // namespace vellquin
