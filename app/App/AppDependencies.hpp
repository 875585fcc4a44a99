#pragma once
// The composition root: the one object that makes the stores and the
// feature modules, owns them for the life of the process and connects the
// modules' ports. Nothing looks another component up; every callback across
// features is a port the root assigns once, in wire(), and that holds its
// owner weakly: when the owner is gone it does nothing or gives a neutral
// value. The root holds no feature behaviour.
//
// make() creates, in this order: the login item, the preferences, the
// support folder, the library store (with the starter bars on a first
// launch), the folder-grant store, then the modules: icons, opening,
// proposals, the assistant link, the editor (the add-shortcut flow), the
// menu bar, the keys, the introduction, the Manager and Settings; then
// wire(). The browser is a module loaded on
// its first need (a page shown in the panel or a window, an account's
// website data, or, at start, blocking rules with no compiled list yet, so
// they compile before a page asks), and set up and started then; until then nothing of WebKit
// is mapped, and what only a shown page could answer (a window, a playing
// page, the panel's pending edits) is answered without it. start() starts them (the menus, the keys, the
// content blocker's preparation, the window appearance, the browsing-defaults
// observer, the assistant link, the tray items) and, last, the removal of
// website data no account uses; willTerminate() writes what the stores and
// the Manager window's frame still hold and closes the assistant socket.
// Main thread only.

#include "Core/AppSettings.hpp"
#include "Core/Notices.hpp"
#include "Core/UnsavedChanges.hpp"
#include "Core/WindowAppearance.hpp"
#include "Features/AssistantLink/AssistantLinkModule.hpp"
#include "Features/Browser/BrowserPort.hpp"
#include "Features/Editor/EditorModule.hpp"
#include "Features/Icons/IconsModule.hpp"
#include "Features/Keys/KeysModule.hpp"
#include "Features/Manager/ManagerModule.hpp"
#include "Features/MenuBar/MenuBarModule.hpp"
#include "Features/Opening/OpeningModule.hpp"
#include "Features/Proposals/ProposalsModule.hpp"
#include "Features/Settings/SettingsModule.hpp"
#include "Features/Welcome/WelcomeModule.hpp"
#include "Links/OpenedItem.hpp"
#include "Storage/LibraryStore.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Storage/SupportDirectory.hpp"
#include "Support/Executor.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class AppDependencies : public std::enable_shared_from_this<AppDependencies> {
public:
    // A fully made and wired root; nothing is started or shown.
    static std::shared_ptr<AppDependencies> make(Executor& executor);
    ~AppDependencies();
    AppDependencies(const AppDependencies&) = delete;
    AppDependencies& operator=(const AppDependencies&) = delete;

    // Starts the modules, once.
    void start();
    // At quit: the stores write what they still hold.
    void willTerminate();
    // A person's quit (the menu, Ctrl+Q): asks first while a change is not
    // on disk, else quits at once through onQuit.
    void requestQuit();

    // What the app was asked to open (OpeningModule::open).
    std::optional<std::string> open(const std::vector<OpenedItem>& items) { return opening_->open(items); }
    // The Manager window, on `selection` (a ManagerRequest's text:
    // "settings", "bar <UUID>", "none"; empty keeps what it showed last).
    void showManager(std::string_view selection);
    // The Manager's editor on a shortcut of the showing bar: the store's
    // edit request first, then the window on the showing bar.
    void editShortcut(ID<Shortcut> id, const EditorOpening& opening);
    // The introduction, from its first step ("Show Again").
    void showWelcome() { welcome_->showWelcome(); }

    // Asks the application to quit; set by the application delegate.
    std::function<void()> onQuit;

    AppSettings& settings() { return *settings_; }
    UnsavedChanges& unsavedChanges() { return *unsaved_; }
    const SupportDirectory& supportDirectory() const { return supportDirectory_; }
    LibraryStore& libraryStore() { return *libraryStore_; }
    RootGrantStore& grants() { return *grants_; }
    LoginItemController& loginItem() { return settingsModule_->loginItem(); }
    IconsModule& icons() { return *icons_; }
    OpeningModule& opening() { return *opening_; }
    AssistantLinkModule& assistantLink() { return *assistantLink_; }
    ProposalsModule& proposals() { return *proposals_; }
    // The browser, loaded on its first need; null when it cannot load.
    BrowserPort* browser();
    // The browser if it is loaded, else null.
    BrowserPort* loadedBrowser() { return browser_.get(); }
    MenuBarModule& menuBar() { return *menuBar_; }
    KeysModule& keys() { return *keys_; }
    WelcomeModule& welcome() { return *welcome_; }
    ManagerModule& manager() { return *manager_; }
    SettingsModule& settingsModule() { return *settingsModule_; }
    // Apps or files chosen in a panel, as drafts of new shortcuts (the
    // Manager's add menu and the introduction take it).
    EditorModule& editor() { return *editor_; }

private:
    explicit AppDependencies(Executor& executor);
    void wire();
    // The proposals module's ports: documents in and out, the review
    // screen in the Manager, assistants' proposals.
    void wireProposals();
    // The panel browser's ports: the opener's panel, the tray menus' edits.
    void wirePanel();
    // The window browser's ports: the opener's windows, the tray menus' moves.
    void wireWindows();
    // The Manager's account operations (an applied proposal's account
    // removal too), and its bar pane's add menu and import.
    void wireManagerPorts();
    // The browser just loaded: its parts made and its ports connected, and
    // started when the app is.
    void setUpBrowser();
    void startBrowser();
    // Loads the browser at start when the blocking rules have no compiled
    // list yet, so it compiles them in the background (startBrowser()).
    void compileBlockingRulesIfNeeded();
    BrowserPort::PanelHooks panelHooks();
    // The settings cannot be kept: a notice, once.
    void noteUnsavedSettings(const std::string& error);

    Executor& executor_;
    // What the app tells the person about itself, in the Manager; before
    // every module, so it outlives them.
    Notices notices_;
    // What was set aside to make the settings folder, said once at start;
    // made before the settings are read.
    std::optional<std::string> settingsFolderNotice_;
    std::unique_ptr<AppSettings> settings_;
    SupportDirectory supportDirectory_;
    std::unique_ptr<LibraryStore> libraryStore_;
    std::unique_ptr<RootGrantStore> grants_;
    std::unique_ptr<IconsModule> icons_;
    std::shared_ptr<OpeningModule> opening_;
    std::shared_ptr<ProposalsModule> proposals_;
    std::shared_ptr<AssistantLinkModule> assistantLink_;
    std::shared_ptr<EditorModule> editor_;
    // The blocker's last failure, as the loaded browser says it, for Settings.
    Observable<std::optional<std::string>> blockerError_;
    std::shared_ptr<BrowserPort> browser_;
    bool browserFailed_ = false;
    bool browserStarted_ = false;
    std::shared_ptr<MenuBarModule> menuBar_;
    std::shared_ptr<KeysModule> keys_;
    std::shared_ptr<WelcomeModule> welcome_;
    std::shared_ptr<ManagerModule> manager_;
    std::shared_ptr<SettingsModule> settingsModule_;
    std::shared_ptr<WindowAppearance> appearance_;
    // Changes the disk did not take, told in the Manager's notices.
    std::unique_ptr<UnsavedChanges> unsaved_;
    bool started_ = false;
};

} // namespace vellquin
