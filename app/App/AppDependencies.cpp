#include "App/AppDependencies.hpp"

#include "App/BrowserLoader.hpp"
#include "App/BuildTree.hpp"
#include "Blocking/ContentBlockerRules.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Links/StarterBar.hpp"
#include "Platform/AppInfo.hpp"
#include "Platform/Log.hpp"
#include "Platform/Trash.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Storage/SettingsFolder.hpp"

#include <gtkmm/settings.h>

namespace vellquin {

namespace {

// The grant store's write delay, as the library store's.
constexpr double grantsWriteDelay = 0.4;

} // namespace

AppDependencies::AppDependencies(Executor& executor)
    : executor_(executor),
      settingsFolderNotice_(SettingsFolder::prepare(PreferencesFile::standardPath())),
      settings_(AppSettings::standard(executor)),
      supportDirectory_(SupportDirectory::application("Vellquin")),
      // A large library is read off the main loop, the tray up meanwhile.
      libraryStore_(LibraryStore::standard(supportDirectory_, executor, LibraryStore::readAtOnceBytes)) {
    // Told with the library's unsaved changes, with Try Again.
    settings_->file().writeFailed = [this](const std::string&) {
        if (unsaved_) unsaved_->update();
    };
    // A bar deleted by a slip can be taken back from the file manager.
    libraryStore_->trashFile = Trash::put;
    if (StarterBar::seed(*libraryStore_)) {
        Log::app().notice("a first launch: the starter shortcuts are on the bar");
        settings_->resetFirstStartFlags();
    }
    grants_ = std::make_unique<RootGrantStore>(supportDirectory_, grantsWriteDelay, executor);
    icons_ = std::make_unique<IconsModule>(executor);
    opening_ = OpeningModule::make(executor, *settings_, supportDirectory_, *libraryStore_, *grants_,
                                   icons_->renderer());
    proposals_ = ProposalsModule::make(executor, *libraryStore_, icons_->remoteIcons());
    assistantLink_ = AssistantLinkModule::make(executor, *settings_, *libraryStore_);
    editor_ = EditorModule::make(opening_->bookmarks());
    menuBar_ = MenuBarModule::make(executor, *settings_, *libraryStore_, *icons_, opening_->workspace(),
                                   opening_->bookmarks());
    keys_ = KeysModule::make(executor, *settings_, *libraryStore_);
    welcome_ = WelcomeModule::make(executor, *settings_, *libraryStore_);
    manager_ = ManagerModule::make(executor, *settings_, *libraryStore_, &proposals_->inbox());
    settingsModule_ = SettingsModule::make(*settings_, executor);
    appearance_ = WindowAppearance::make(*settings_);
    unsaved_ = std::make_unique<UnsavedChanges>(*libraryStore_, settings_.get(), notices_, executor,
                                                supportDirectory_.path());
}

AppDependencies::~AppDependencies() = default;

std::shared_ptr<AppDependencies> AppDependencies::make(Executor& executor) {
    std::shared_ptr<AppDependencies> root(new AppDependencies(executor));
    root->wire();
    return root;
}

void AppDependencies::wire() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    auto showManager = [weak](std::string_view selection) {
        if (auto root = weak.lock()) root->showManager(selection);
    };
    std::weak_ptr<OpeningModule> opening = opening_;
    std::weak_ptr<MenuBarModule> menuBar = menuBar_;
    std::weak_ptr<KeysModule> keys = keys_;
    std::weak_ptr<WelcomeModule> welcome = welcome_;
    // The app the desktop opens folders with, by its name in the one list
    // of installed apps.
    auto folderApp = []() -> std::optional<std::string> {
        const std::shared_ptr<const InstalledApps> installed = AppInfo::installed();
        if (!installed || !installed->folderApp) return std::nullopt;
        return installed->folderApp->name;
    };

    // An alert about an opening asked from the tray goes over the drop panel
    // while it shows, else over the Manager while it is open.
    std::weak_ptr<ManagerModule> manager = manager_;
    opening_->trayParent = [opening, manager]() -> Gtk::Window* {
        if (auto module = opening.lock()) {
            if (Gtk::Window* panel = module->shownPanel()) return panel;
        }
        auto module = manager.lock();
        return module ? module->openWindow() : nullptr;
    };

    // The platform layer has logged a missing tray; the app must not stay invisible.
    manager_->followTray(menuBar_->noWatcher(), menuBar_->watcherAppeared());

    menuBar_->open = [opening](const Shortcut& shortcut, MenuBarModule::Anchor anchor) {
        if (auto module = opening.lock()) module->openShortcut(shortcut, anchor);
    };
    menuBar_->showManager = showManager;
    auto editShortcut = [weak](ID<Shortcut> id, const EditorOpening& opening) {
        if (auto root = weak.lock()) root->editShortcut(id, opening);
    };
    menuBar_->editShortcut = editShortcut;
    menuBar_->quit = [weak] {
        if (auto root = weak.lock()) root->requestQuit();
    };
    unsaved_->managerShows = [manager] {
        auto module = manager.lock();
        return module && module->openWindow() != nullptr;
    };
    unsaved_->alert = [manager](const std::string& heading, const std::string& text, const std::string& actionLabel,
                                std::function<void()> action) {
        if (auto module = manager.lock()) module->alert(heading, text, actionLabel, std::move(action));
    };
    menuBar_->onScroll = [keys](int delta, bool horizontal) {
        if (auto module = keys.lock()) module->scrolled(delta, horizontal);
    };
    menuBar_->setPlaying([weak] {
        auto root = weak.lock();
        BrowserPort* browser = root ? root->loadedBrowser() : nullptr;
        return browser ? browser->playingIDs() : std::unordered_set<ID<Shortcut>>{};
    });

    opening_->showManager = showManager;
    opening_->anchor = [menuBar]() -> std::optional<X11Placement::Point> {
        auto module = menuBar.lock();
        return module ? module->ownIconAnchor() : std::nullopt;
    };

    // The app list offers the one list of installed apps the tools read,
    // and the words about folders name the app it has for them.
    editor_->installedApps = [] {
        const std::shared_ptr<const InstalledApps> installed = AppInfo::installed();
        return installed ? installed->apps : std::vector<InstalledApp>{};
    };
    // New shortcuts go to the shown bar: the list marks the apps in it.
    editor_->shownBar = [store = libraryStore_.get()] {
        AddShortcutFlow::Bar bar;
        if (std::optional<Bar> shown = store->activeBar()) bar.name = shown->name;
        for (const Shortcut& shortcut : store->library().allShortcuts()) {
            if (const AppTarget* app = shortcut.target.appTarget()) bar.apps.insert(app->bundleID);
        }
        return bar;
    };
    editor_->folderApp = folderApp;
    welcome_->folderApp = folderApp;

    // The same granted-folder reach the opener uses, and the same apps.
    assistantLink_->reach = opening_->reach();
    assistantLink_->appName = opening_->appNames();
    assistantLink_->openShortcut = [opening](const Shortcut& shortcut) -> std::optional<std::string> {
        auto module = opening.lock();
        if (!module) return std::string();
        const Opener::Outcome outcome = module->openShortcut(shortcut);
        if (outcome.isOpened()) return std::nullopt;
        return outcome.sentence();
    };

    keys_->numberedShortcuts = [menuBar] {
        auto module = menuBar.lock();
        return module ? module->numberedShortcuts() : std::vector<Shortcut>{};
    };
    keys_->openFromKeyboard = [menuBar](ID<Shortcut> id) {
        if (auto module = menuBar.lock()) module->openFromKeyboard(id);
    };
    keys_->openMenu = [menuBar] {
        if (auto module = menuBar.lock()) module->popUpAppMenu();
    };
    keys_->openActiveBar = [menuBar] {
        if (auto module = menuBar.lock()) module->popUpActiveBar();
    };
    keys_->reveal = [menuBar, welcome](std::optional<int> tier) {
        if (auto module = menuBar.lock()) module->reveal(tier);
        if (auto module = welcome.lock()) module->heldTier(tier);
    };
    keys_->numberPressed = [welcome](int) {
        if (auto module = welcome.lock()) module->numberPressed();
    };

    welcome_->iconIsThere = [menuBar] {
        auto module = menuBar.lock();
        return module && module->ownIconIsThere();
    };
    welcome_->anchor = [menuBar]() -> std::optional<X11Placement::Point> {
        auto module = menuBar.lock();
        return module ? module->ownIconAnchor() : std::nullopt;
    };
    welcome_->editShortcut = editShortcut;
    std::weak_ptr<EditorModule> editor = editor_;
    welcome_->pickItems = [editor, welcome](AddShortcutFlow::Choice choice, AddShortcutFlow::Done done) {
        auto adding = editor.lock();
        auto module = welcome.lock();
        // Asked from the introduction's window.
        if (adding && module) adding->pick(choice, module->window().window(), std::move(done));
    };
    welcome_->catalogue = opening_->catalogue();
    welcome_->showManager = showManager;
    welcome_->managerWindow = [manager]() -> Gtk::Window* {
        auto module = manager.lock();
        return module ? module->openWindow() : nullptr;
    };
    welcome_->teachNumberKeys = [keys](bool teaching) {
        if (auto module = keys.lock()) module->teachNumberKeys(teaching);
    };
    menuBar_->hostRegistered().connect([welcome] {
        if (auto module = welcome.lock()) module->hostAppeared();
    });

    std::weak_ptr<SettingsModule> settingsModule = settingsModule_;
    settingsModule_->blockerError = [weak]() -> Observable<std::optional<std::string>>* {
        auto root = weak.lock();
        return root ? &root->blockerError_ : nullptr;
    };
    settingsModule_->failedHotKeys = [keys]() -> Observable<std::set<int>>* {
        auto module = keys.lock();
        return module ? &module->failedHotKeys() : nullptr;
    };
    settingsModule_->portalHotKeys = [keys]() -> Observable<bool>* {
        auto module = keys.lock();
        return module ? module->portalHotKeys() : nullptr;
    };
    settingsModule_->showWelcome = [welcome] {
        if (auto module = welcome.lock()) module->showWelcome();
    };
    settingsModule_->recording = [keys](bool on) {
        if (auto module = keys.lock()) module->holdHotKeys(on);
    };
    std::weak_ptr<AssistantLinkModule> link = assistantLink_;
    // Again after each try that did not listen: the sentence follows what
    // stands in the way now.
    assistantLink_->onUnreachable = [weak](const std::string& why) {
        if (auto root = weak.lock()) root->notices_.replace({"assistantsFolder", why, {}, {}});
    };
    assistantLink_->onReachable = [weak] {
        if (auto root = weak.lock()) root->notices_.remove("assistantsFolder");
    };
    settingsModule_->assistantsUnreachable = [link]() -> std::optional<std::string> {
        auto module = link.lock();
        return module ? module->unreachable() : std::nullopt;
    };
    settingsModule_->grants = [weak]() -> RootGrantStore* {
        auto root = weak.lock();
        return root ? root->grants_.get() : nullptr;
    };
    settingsModule_->pickFolder = [opening](Gtk::Window* parent) {
        if (auto module = opening.lock()) module->pickFolder(parent);
    };
    settingsModule_->builtFrom = []() -> std::optional<std::string> {
        const std::optional<std::filesystem::path> source = BuildTree::runningSource();
        return source ? std::optional<std::string>(source->string()) : std::nullopt;
    };
    manager_->setPageProvider(ManagerSelection::Kind::settings, [settingsModule](const ManagerSelection&) {
        auto module = settingsModule.lock();
        return module ? static_cast<Gtk::Widget*>(module->makeGeneralPane()) : nullptr;
    });
    manager_->setPageProvider(ManagerSelection::Kind::advanced, [settingsModule](const ManagerSelection&) {
        auto module = settingsModule.lock();
        return module ? static_cast<Gtk::Widget*>(module->makeAdvancedPane()) : nullptr;
    });
    manager_->setPageProvider(ManagerSelection::Kind::about, [settingsModule](const ManagerSelection&) {
        auto module = settingsModule.lock();
        return module ? static_cast<Gtk::Widget*>(module->makeAboutPane()) : nullptr;
    });

    manager_->useEditor({icons_->renderer(), opening_->appLinkResolver(), opening_->workspace(), opening_->bookmarks(),
                         PageTitle::fetcher(opening_->pageTitles()), folderApp});
    wirePanel();
    wireWindows();

    appearance_->onDesktopChange = [weak](bool dark) {
        if (auto root = weak.lock()) {
            root->icons_->followDesktop(dark);
            root->proposals_->followDesktop(dark);
        }
    };
    wireProposals();
    wireManagerPorts();
}

BrowserPort::PanelHooks AppDependencies::panelHooks() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    std::weak_ptr<MenuBarModule> menuBar = menuBar_;
    BrowserPort::PanelHooks panel;
    panel.defaults = [weak] {
        auto root = weak.lock();
        return root ? root->settings_->browsing() : BrowsingDefaults::standard();
    };
    // Pages following the system take the app's look, which every window has.
    panel.appearance = [] {
        auto gtk = Gtk::Settings::get_default();
        return gtk && gtk->property_gtk_application_prefer_dark_theme().get_value() ? PlainAppearance::dark
                                                                                   : PlainAppearance::light;
    };
    panel.onEditShortcut = [weak](ID<Shortcut> id) {
        if (auto root = weak.lock()) root->editShortcut(id, EditorOpening::plain);
    };
    panel.apps = [menuBar]() -> std::shared_ptr<const ShortcutMenu::Apps> {
        auto module = menuBar.lock();
        return module ? module->apps() : nullptr;
    };
    return panel;
}

BrowserPort* AppDependencies::browser() {
    if (!browser_ && !browserFailed_) {
        browser_ = BrowserLoader::load(executor_, supportDirectory_);
        browserFailed_ = !browser_;
        if (browser_) setUpBrowser();
    }
    return browser_.get();
}

void AppDependencies::setUpBrowser() {
    std::weak_ptr<MenuBarModule> menuBar = menuBar_;
    browser_->useWorkspace(opening_->sharedWorkspace());
    browser_->makePanelAndWindows(*libraryStore_);
    browser_->connectPanel(panelHooks());
    browser_->panelAnchor = [menuBar](ID<Shortcut> id) -> std::optional<X11Placement::Point> {
        auto module = menuBar.lock();
        return module ? module->anchor(id) : std::nullopt;
    };
    // The context rows say whether a window shows the shortcut.
    browser_->onWindowsChanged = [menuBar] {
        if (auto module = menuBar.lock()) module->refreshMenus();
    };
    browser_->playingChanged().connect([menuBar] {
        if (auto module = menuBar.lock()) module->playingChanged();
    });
    browser_->manageAccounts(*libraryStore_);
    Observable<std::optional<std::string>>& error = browser_->blockerError();
    blockerError_.set(*error);
    error.changed().connect([this, &error] { blockerError_.set(*error); });
    if (started_) startBrowser();
}

void AppDependencies::startBrowser() {
    if (browserStarted_) return;
    browserStarted_ = true;
    // Returns at once: the rule file is hashed and read on threads of its
    // own, and pages that ask before the rules are in hand wait for them.
    browser_->prepareBlocker();
    browser_->startPanel();
    browser_->followBrowsingDefaults(*settings_);
    browser_->removeOrphanSessionData(*libraryStore_);
}

void AppDependencies::compileBlockingRulesIfNeeded() {
    if (browser_ || !ContentBlockerRules::needsCompiling(ContentBlockerRules::storeFolder(),
                                                         ContentBlockerRules::dataFolder(), ContentBlockerRules::bundleID)) {
        return;
    }
    // A compile takes seconds; started now, on the engine's own thread, it
    // is done before most first pages, which otherwise wait for it. Where a
    // list is in place the idle app loads nothing of the web engine.
    Log::app().notice("the blocking rules have no compiled list yet: compiling them now");
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    executor_.post([weak] {
        if (auto root = weak.lock()) root->browser();
    });
}

void AppDependencies::wirePanel() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    std::weak_ptr<MenuBarModule> menuBar = menuBar_;
    Opener::PanelBrowser shown;
    shown.show = [weak](const Shortcut& shortcut, X11Placement::Point at) {
        auto root = weak.lock();
        BrowserPort* browser = root ? root->browser() : nullptr;
        if (browser) browser->showInPanel(shortcut, at);
        return browser != nullptr;
    };
    // The shortcut's tray item, else the own icon, else the pointer.
    shown.anchorFallback = [menuBar](const Shortcut& shortcut) -> Opener::Anchor {
        auto module = menuBar.lock();
        if (!module) return X11Placement::pointer();
        if (Opener::Anchor item = module->anchor(shortcut.id)) return item;
        if (Opener::Anchor own = module->ownIconAnchor()) return own;
        return X11Placement::pointer();
    };
    opening_->setPanelBrowser(std::move(shown));
}

void AppDependencies::wireWindows() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    // Only a loaded browser can have a window, a page or pending edits.
    auto loaded = [weak]() -> BrowserPort* {
        auto root = weak.lock();
        return root ? root->loadedBrowser() : nullptr;
    };
    auto loading = [weak]() -> BrowserPort* {
        auto root = weak.lock();
        return root ? root->browser() : nullptr;
    };
    Opener::WindowBrowser windows;
    windows.isOpen = [loaded](const ID<Shortcut>& id) {
        BrowserPort* browser = loaded();
        return browser && browser->isInWindow(id);
    };
    windows.front = [loaded](const ID<Shortcut>& id) {
        if (BrowserPort* browser = loaded()) browser->frontWindow(id);
    };
    windows.show = [loading](const Shortcut& shortcut, const URLTarget& target) {
        BrowserPort* browser = loading();
        if (browser) browser->showInWindow(shortcut, target);
        return browser != nullptr;
    };
    opening_->setWindowBrowser(std::move(windows));
    // Edits of the showing bar's shortcuts from the tray menus go through
    // the panel, which holds them while it shows; with no browser loaded no
    // panel shows, so they are written at once.
    MenuBarModule::PageHooks contexts;
    contexts.record = [weak, loaded](const ShortcutChange& change, ID<Shortcut> id) {
        if (BrowserPort* browser = loaded()) {
            browser->recordInPanel(change, id);
        } else if (auto root = weak.lock()) {
            root->libraryStore_->mutate([&](Library& library) { library.apply(change, id); });
        }
    };
    contexts.persistPending = [loaded] {
        if (BrowserPort* browser = loaded()) browser->persistPanelEdits();
    };
    contexts.isWindow = [loaded](ID<Shortcut> id) {
        BrowserPort* browser = loaded();
        return browser && browser->isInWindow(id);
    };
    contexts.moveToPanel = [loaded](ID<Shortcut> id) {
        if (BrowserPort* browser = loaded()) browser->moveToPanel(id);
    };
    contexts.moveToWindow = [loading](ID<Shortcut> id) {
        if (BrowserPort* browser = loading()) browser->moveToWindow(id);
    };
    menuBar_->connectPages(std::move(contexts));
}

void AppDependencies::start() {
    if (started_) return;
    started_ = true;
    menuBar_->makeMenus();
    keys_->start();
    settingsModule_->startUpdates();
    appearance_->start();
    if (auto gtk = Gtk::Settings::get_default()) {
        std::weak_ptr<AppDependencies> weak = weak_from_this();
        gtk->property_gtk_application_prefer_dark_theme().signal_changed().connect([weak] {
            auto root = weak.lock();
            if (BrowserPort* browser = root ? root->loadedBrowser() : nullptr) browser->systemAppearanceChanged();
        });
    }
    if (browser_) startBrowser();
    assistantLink_->start();
    menuBar_->install();
    settingsModule_->startLoginItem();
    menuBar_->startItems();
    // The introduction waits for the own icon, then shows once.
    if (!settings_->hasSeenWelcome()) welcome_->showWelcomeIfTheIconIsThere(0);
    // Data kept anywhere but the data folder, settings that cannot be kept
    // and assistants that cannot reach the app are said at once, in the log
    // (by the stores and the link) and in the Manager.
    if (const std::optional<std::string>& notice = supportDirectory_.notice()) {
        Log::store().error("support folder: " + *notice);
        notices_.add("dataFolder", *notice);
    }
    if (const std::optional<std::string>& notice = settingsFolderNotice_) {
        Log::store().error("settings folder: " + *notice);
        notices_.add("settingsFolder", *notice);
    }
    if (const std::optional<PreferencesFile::Damage>& damage = settings_->file().damage()) {
        notices_.add("settingsReset", AppSettings::resetNotice(settings_->file().path(), damage->copy));
    }
    // Settings that could not be read are never written this run; a write
    // that failed is told with the library's (UnsavedChanges).
    if (const std::optional<std::string>& error = settings_->file().readError()) noteUnsavedSettings(*error);
    if (const std::optional<std::string>& refused = assistantLink_->unreachable(); refused && settings_->assistantsEnabled()) {
        notices_.add("assistantsFolder", *refused);
    }
    manager_->followNotices(notices_);
    unsaved_->start();
    Log::app().notice("Vellquin started");
    compileBlockingRulesIfNeeded();
}

void AppDependencies::noteUnsavedSettings(const std::string& error) {
    notices_.add("settings", AppSettings::unsavedNotice(settings_->file().path(), error));
}

void AppDependencies::requestQuit() {
    std::optional<std::string> unsaved = unsaved_->beforeQuit();
    if (!unsaved) {
        if (onQuit) onQuit();
        return;
    }
    Log::store().error("asked before quitting: changes are not on disk");
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    manager_->askBeforeQuitting(*unsaved, [weak](ManagerModule::QuitAnswer answer) {
        auto root = weak.lock();
        if (!root) return;
        switch (answer) {
        case ManagerModule::QuitAnswer::quit:
            Log::store().error("quit with changes not on disk");
            if (root->onQuit) root->onQuit();
            break;
        case ManagerModule::QuitAnswer::tryAgain: root->requestQuit(); break;
        case ManagerModule::QuitAnswer::stay: break;
        }
    });
}

void AppDependencies::willTerminate() {
    // The windows' sizes, the panel's pending edits and the visit of a page
    // it shows go into the library before the stores write.
    // The window sizes first, then the panel's edits.
    if (browser_) browser_->persistPending();
    // The loop turns no more: a change the person applied that is still
    // being made goes in now, and its write tells its call, which the
    // assistant link answers before its socket closes.
    proposals_->settle();
    libraryStore_->flushAtQuit();
    grants_->flush();
    manager_->willTerminate();
    settings_->flush();
    // Then the assistant socket closes.
    assistantLink_->close();
}

void AppDependencies::editShortcut(ID<Shortcut> id, const EditorOpening& opening) {
    Log::app().notice("edit " + id.uuid.text() + " in the Manager");
    manager_->editShortcut(id, opening);
}

void AppDependencies::showManager(std::string_view selection) {
    Log::app().notice(std::string("show the Manager") + (selection.empty() ? "" : " on ") + std::string(selection));
    manager_->request(selection);
}

} // namespace vellquin
