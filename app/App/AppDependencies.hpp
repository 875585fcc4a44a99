#pragma once
// The composition root: the one object that makes every long-lived
// component, owns it for the life of the process and connects the
// components. Nothing looks another component up; whatever calls back into
// the root or across features is a callback the root assigns once, in
// wire() (or, for the menu of the app's own icon, in start()), and that
// holds the root weakly: when the root is gone it does nothing or gives a
// neutral value.
//
// make() creates, in this order, the components that exist so far: the
// login item, the preferences, the support folder, the library store (with
// the starter bars on a first launch), the folder-grant store, the folder
// access, the opener, the proposal inbox, the assistant tool service and
// socket, the tray's watcher client and the own status item; then wire().
// start() arms the rest (the assistant socket follows the assistants
// preference from then on). willTerminate() writes what the stores still
// hold and closes the socket.
//
// Later components slot in at their places in make(), wire() and start(),
// which say where. Main thread only.
//
// Test hook, off unless set: VELLQUIN_TEST_PENDING_EDIT=<text> makes start()
// end by renaming the showing bar's first shortcut to <text> (so an edit is
// pending for the library store's write delay) and logging "test edit
// pending". The whole-program tests use it to check that quitting writes it.

#include "App/AppSettings.hpp"
#include "App/OpenedItem.hpp"
#include "App/SystemAppearance.hpp"
#include "Features/MenuBar/AppMenu.hpp"
#include "Features/Keys/BarHotKeys.hpp"
#include "Features/Keys/BarWheel.hpp"
#include "Features/Keys/ModifierWatch.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/MenuBar/MenuImages.hpp"
#include "Features/MenuBar/MenuBarController.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Features/MenuBar/ShortcutMenu.hpp"
#include "Features/MenuBar/ShortcutMenuContextBuilder.hpp"
#include "Features/Opening/Opener.hpp"
#include "Features/Opening/RootAccess.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Tools/ToolService.hpp"
#include "Features/Tools/ToolSocket.hpp"


#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/DropInbox.hpp"
#include "Features/Opening/DropPanel.hpp"
#include "Features/Opening/ServicesEntry.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Platform/Autostart.hpp"
#include "Platform/PopupMenu.hpp"
#include "Platform/X11HotKeys.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Platform/TrayMenuItem.hpp"
#include "Features/MenuBar/StatusItemController.hpp"
#include "Storage/LibraryStore.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Storage/SupportDirectory.hpp"
#include "Support/Executor.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class AppDependencies : public std::enable_shared_from_this<AppDependencies> {
public:
    // The process-wide root; the application delegate fills it at start-up.
    static std::shared_ptr<AppDependencies>& shared();

    // A fully made and wired root; nothing is started or shown.
    static std::shared_ptr<AppDependencies> make(Executor& executor);
    ~AppDependencies();
    AppDependencies(const AppDependencies&) = delete;
    AppDependencies& operator=(const AppDependencies&) = delete;

    // Arms the observers and starts the components, once.
    void start();
    // At quit: the stores write what they still hold.
    void willTerminate();

    // Routes what the app was asked to open, in order: `vellquin:` addresses
    // show the Manager, everything else is sent as through the Services
    // entry. The sentence for the sender when nothing of it could be taken.
    std::optional<std::string> open(const std::vector<OpenedItem>& items);
    // Reads a proposal document and puts it under review, or tells the
    // person why it cannot be read.
    void openDocument(const std::filesystem::path& file);
    // The Manager window, on `selection` ("settings", "about"; empty keeps
    // what it showed last).
    void showManager(std::string_view selection);
    // Links and files for the drop panel: proposal documents open for
    // review, the rest wait in the drop panel; true when anything was taken.
    bool acceptDrop(const std::vector<std::string>& urls);
    // Opens the drop panel (true) or puts it away unless it asks (false).
    void showDropPanel(bool show);
    // Shows the bar `step` places after the showing one, wrapping around.
    void cycleBar(long step);

    // Asks the application to quit; set by the application delegate.
    std::function<void()> onQuit;

    AppSettings& settings() { return *settings_; }
    const SupportDirectory& supportDirectory() const { return supportDirectory_; }
    LibraryStore& libraryStore() { return *libraryStore_; }
    RootGrantStore& grants() { return *grants_; }
    RootAccess& rootAccess() { return *rootAccess_; }
    Opener& opener() { return *opener_; }
    StatusItemController& statusItem() { return *statusItem_; }
    MenuBarController& menuBar() { return *menuBar_; }
    IconRenderer& icons() { return *icons_; }
    Autostart& loginItem() { return loginItem_; }
    ProposalInbox& proposalInbox() { return *proposalInbox_; }
    ToolService& toolService() { return *toolService_; }
    // None when the socket's folder cannot be found.
    ToolSocket* toolSocket() { return toolSocket_.get(); }

    RemoteIconStore& remoteIcons() { return *remoteIcons_; }

    DropInbox& dropInbox() { return dropInbox_; }
    SlackWorkspaceStore& slackWorkspaces() { return *slackWorkspaces_; }
    AppLinkResolver& appLinkResolver() { return *appLinkResolver_; }
    ServicesProvider& services() { return *services_; }

private:
    explicit AppDependencies(Executor& executor);
    void wire();
    // The menu of the app's own icon, and keeping the tray's copy current.
    std::vector<TrayMenuItem> appMenu();
    void makeAppMenu();
    void scheduleAppMenuRefresh();
    // Windows take the appearance preference, "system" following the desktop.
    void observeAppearance();
    void applyAppearance();
    void makeTestEdit();
    // The assistant link: its socket follows the assistants preference.
    void wireAssistantLink();
    void observeAssistants();
    void followAssistants();
    // One request line from the socket, answered through the responder.
    void respondToAssistant(const std::string& line, ToolSocket::Completion completion);
    DropPanel& dropPanel();
    // Alerts are transient for the app's window in front, else for the
    // drop panel's window (made for it when needed): never parentless.
    Gtk::Window& alertParent();
    void alert(const std::string& title, const std::string& text);
    // The desktop-wide keys, the held-modifier watch and the wheel follow the
    // showing bar and their preferences.
    void wireKeys();
    void observeWheel();
    void followWheel();
    void observeBarsForHotKeys();
    void followBarsForHotKeys();
    // The context-menu rows of a shortcut of the showing bar, and of any bar.
    std::vector<ShortcutMenu::Row> shortcutMenuRows(ID<Shortcut> id);
    std::vector<ShortcutMenu::Row> shortcutMenuRows(ID<Shortcut> id, ID<Bar> bar);
    // Opens the Manager with the shortcut in its editor.
    void editShortcut(ID<Shortcut> id);

    Executor& executor_;
    Autostart loginItem_;
    std::unique_ptr<ProposalInbox> proposalInbox_;
    DropInbox dropInbox_;

    // Web-site icons, cached in the user's cache folder (not the support folder).
    std::unique_ptr<RemoteIconStore> remoteIcons_;
    std::unique_ptr<AppSettings> settings_;
    // Over the preferences file, so made after it.
    std::unique_ptr<SlackWorkspaceStore> slackWorkspaces_;
    std::unique_ptr<AppLinkResolver> appLinkResolver_;
    // Over the web-site icons.
    std::unique_ptr<IconRenderer> icons_;
    SupportDirectory supportDirectory_;
    std::unique_ptr<LibraryStore> libraryStore_;
    std::unique_ptr<RootGrantStore> grants_;
    std::unique_ptr<RootAccess> rootAccess_;
    std::unique_ptr<Opener> opener_;
    std::unique_ptr<ToolService> toolService_;
    std::unique_ptr<ToolSocket> toolSocket_;
    StatusNotifierWatcherClient watcher_;
    std::unique_ptr<MenuBarController> menuBar_;
    std::shared_ptr<ShortcutMenuContextBuilder> menuContexts_;
    std::unique_ptr<StatusItemController> statusItem_;
    std::unique_ptr<ServicesProvider> services_;
    // Made on first use.
    std::unique_ptr<DropPanel> dropPanel_;
    // None off X11, where nothing can be grabbed.
    std::unique_ptr<X11HotKeys> x11HotKeys_;
    std::unique_ptr<BarHotKeys> hotKeys_;
    std::unique_ptr<ModifierWatch> modifierWatch_;
    std::unique_ptr<BarWheel> wheel_;
    // Menus a hot key asks for.
    PopupMenu popupMenu_;
    // Made in start().
    std::unique_ptr<SystemAppearance> systemAppearance_;
    std::shared_ptr<MenuImages> menuImages_;
    std::shared_ptr<AppMenu> appMenu_;
    bool appMenuRefreshPending_ = false;
    bool started_ = false;
};

} // namespace vellquin
