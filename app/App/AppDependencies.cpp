#include "App/AppDependencies.hpp"

#include "App/BarCycling.hpp"
#include "App/DocumentFile.hpp"
#include "Features/Icons/SymbolicIconFolder.hpp"
#include "Features/Opening/BrowserCatalog.hpp"
#include "Features/Opening/OpenWithCatalog.hpp"
#include "App/MenuApps.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Links/StarterBar.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Library/KeyCodes.hpp"
#include "Platform/Log.hpp"
#include "Platform/X11ModifierState.hpp"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/settings.h>

#include <cstdlib>

namespace vellquin {

namespace {

// The grant store's write delay, as the library store's.
constexpr double grantsWriteDelay = 0.4;

// A warning with one button over its parent, owned by itself until
// dismissed.
void showAlert(Gtk::Window& parent, const std::string& title, const std::string& text) {
    auto* dialog = new Gtk::MessageDialog(parent, title, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::OK, true);
    dialog->set_secondary_text(text);
    dialog->set_hide_on_close(true);
    dialog->signal_response().connect([dialog](int) {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    dialog->show();
}

} // namespace

std::shared_ptr<AppDependencies>& AppDependencies::shared() {
    static std::shared_ptr<AppDependencies> root;
    return root;
}

AppDependencies::AppDependencies(Executor& executor)
    : executor_(executor),
      proposalInbox_(std::make_unique<ProposalInbox>()),
      remoteIcons_(std::make_unique<RemoteIconStore>(std::nullopt, executor)),
      settings_(AppSettings::standard(executor)),
      icons_(std::make_unique<IconRenderer>(*remoteIcons_)),
      supportDirectory_(SupportDirectory::application("Vellquin")),
      libraryStore_(LibraryStore::standard(supportDirectory_, executor)) {
    // The browsing-account data stores, the content blocker, the app-link
    // resolver, the modifier watch and the wheel come before the preferences
    // (beside the web-site icon store); the Manager route, the proposal inbox, the playing pages,
    // the drop inbox and the Welcome state beside the login item.
    // Before any tray item: each hands the folder to hosts as it is made.
    icons_->setSymbolicFolder(SymbolicIconFolder::standardPath());
    slackWorkspaces_ = std::make_unique<SlackWorkspaceStore>(settings_->file());
    appLinkResolver_ = std::make_unique<AppLinkResolver>(*slackWorkspaces_);
    if (StarterBar::seed(*libraryStore_)) {
        Log::app().notice("a first launch: the starter shortcuts are on the bar");
        settings_->resetFirstStartFlags();
    }
    grants_ = std::make_unique<RootGrantStore>(supportDirectory_, grantsWriteDelay, executor);
    BookmarkAccess bookmarks(BookmarkAccess::installKey(supportDirectory_));
    rootAccess_ = std::make_unique<RootAccess>(*grants_, bookmarks);
    // The browsers come here; until they do, pages open in the system's
    // browser.
    opener_ = std::make_unique<Opener>(*libraryStore_, std::nullopt, Workspace::shared(),
                                       std::make_shared<ShortcutsEvents>(), bookmarks);
    // A bookmark a document carries counts only when it is one of ours.
    proposalInbox_->verify = [bookmarks](const Bookmark& bookmark) { return bookmarks.verify(bookmark); };
    toolService_ = std::make_unique<ToolService>(*libraryStore_, [settings = settings_.get()] {
        return settings->browsing();
    });
    if (std::optional<std::string> path = ToolSocketPath::path(ToolSocketPath::Environment::current())) {
        // The socket is the root's: once the root goes, the socket is gone
        // and calls nothing.
        toolSocket_ = std::make_unique<ToolSocket>(
            *path,
            [this](const std::string& line, ToolSocket::Completion completion) {
                respondToAssistant(line, std::move(completion));
            },
            executor);
    } else {
        Log::app().error("tool socket: no private runtime folder; assistants cannot reach the app");
    }
    menuBar_ = std::make_unique<MenuBarController>(*libraryStore_, watcher_, *icons_, *remoteIcons_, executor);
    menuContexts_ = ShortcutMenuContextBuilder::make(*libraryStore_);
    BarHotKeys::Grabber grabber;
    if (X11HotKeys::isAvailable()) {
        x11HotKeys_ = std::make_unique<X11HotKeys>();
        grabber.grab = [keys = x11HotKeys_.get()](std::uint32_t keysym, unsigned modifiers, int id) {
            return keys->grab(keysym, modifiers, id);
        };
        grabber.ungrabAll = [keys = x11HotKeys_.get()] { keys->ungrabAll(); };
    } else {
        Log::app().notice("hot keys: this desktop offers no way to grab keys (not X11); they are off");
    }
    hotKeys_ = std::make_unique<BarHotKeys>(executor, std::move(grabber));
    modifierWatch_ = std::make_unique<ModifierWatch>(executor, []() -> std::optional<std::uint64_t> {
        if (std::optional<unsigned> held = X11ModifierState::held()) return X11Modifiers::toFlags(*held);
        return std::nullopt;
    });
    wheel_ = std::make_unique<BarWheel>(executor);
    statusItem_ = std::make_unique<StatusItemController>(watcher_);
    // The update driver and the Manager window come here.
}

AppDependencies::~AppDependencies() = default;

std::shared_ptr<AppDependencies> AppDependencies::make(Executor& executor) {
    std::shared_ptr<AppDependencies> root(new AppDependencies(executor));
    root->wire();
    return root;
}

void AppDependencies::wire() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    watcher_.signalNoWatcher().connect([weak] {
        // The platform layer has logged it; the app must not stay invisible.
        if (auto root = weak.lock()) root->showManager("");
    });
    opener_->defaults = [weak] {
        auto root = weak.lock();
        return root ? root->settings_->browsing() : BrowsingDefaults::standard();
    };
    opener_->showAlert = [weak](const std::string& title, const std::string& sentence) {
        if (auto root = weak.lock()) root->alert(title, sentence);
    };
    opener_->reach = [weak](const std::string& path) -> std::optional<Bookmark> {
        auto root = weak.lock();
        return root ? root->rootAccess_->reach(path) : std::nullopt;
    };
    // The status items and their context menus.
    menuBar_->onEdit = [weak](ID<Shortcut> id) {
        if (auto root = weak.lock()) root->editShortcut(id);
    };
    menuBar_->menuRows = [weak](ID<Shortcut> id) {
        auto root = weak.lock();
        return root ? root->shortcutMenuRows(id) : std::vector<ShortcutMenu::Row>{};
    };
    menuContexts_->defaults = [weak] {
        auto root = weak.lock();
        return root ? root->settings_->browsing() : BrowsingDefaults::standard();
    };
    menuContexts_->anchor = [weak](ID<Shortcut> id) -> MenuBarController::Anchor {
        auto root = weak.lock();
        return root ? root->menuBar_->anchor(id) : std::nullopt;
    };
    menuContexts_->editShortcut = [weak](ID<Shortcut> id) {
        if (auto root = weak.lock()) root->editShortcut(id);
    };
    // Clicks and the menus' openings go to the opener; the outcome is the
    // opener's to report.
    menuBar_->open = [weak](const Shortcut& shortcut, MenuBarController::Anchor anchor) {
        if (auto root = weak.lock()) root->opener_->open(shortcut, anchor);
    };
    menuContexts_->open = menuBar_->open;
    // The panel and window browsers take their places here (record,
    // persistPending, isWindow, moveToPanel, moveToWindow); until then menu
    // edits go to the library store.
    settings_->changed().connect([weak](AppSettings::Key key) {
        if (!AppSettings::feedsBrowsing(key)) return;
        if (auto root = weak.lock()) root->menuBar_->refreshMenus();
    });
    services_ = std::make_unique<ServicesProvider>([weak](const std::vector<std::string>& urls) {
        auto root = weak.lock();
        return root && root->acceptDrop(urls);
    });
    wireAssistantLink();
    wireKeys();
}

void AppDependencies::wireKeys() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    if (x11HotKeys_) {
        x11HotKeys_->onPress = [weak](int id) {
            if (auto root = weak.lock()) root->hotKeys_->pressed(id);
        };
    }
    auto cycle = [weak](int step) {
        if (auto root = weak.lock()) root->cycleBar(step);
    };
    hotKeys_->onCycleBar = cycle;
    wheel_->onCycleBar = cycle;
    hotKeys_->onItem = [weak](int number) {
        auto root = weak.lock();
        if (!root) return;
        const std::vector<Shortcut> numbered = root->menuBar_->numberedShortcuts();
        if (number < 1 || number > static_cast<int>(numbered.size())) return;
        root->menuBar_->openFromKeyboard(numbered[static_cast<std::size_t>(number - 1)].id);
    };
    // Tray hosts show an item's menu only on a click: a key pops the app's own.
    hotKeys_->onOpenMenu = [weak] {
        auto root = weak.lock();
        if (root && root->appMenu_) {
            root->popupMenu_.show(ShortcutMenu::items(ShortcutMenu::filled(root->appMenu_->build())));
        }
    };
    hotKeys_->onOpenActiveBar = [weak] {
        auto root = weak.lock();
        if (root && root->appMenu_) root->popupMenu_.show(ShortcutMenu::items(root->appMenu_->buildActiveBar()));
    };
    menuBar_->showMenu = [weak](std::vector<TrayMenuItem> items, MenuBarController::Anchor) {
        if (auto root = weak.lock()) root->popupMenu_.show(std::move(items));
    };
    modifierWatch_->onChange = [weak](std::optional<int> tier) {
        if (auto root = weak.lock()) root->menuBar_->reveal(tier);
    };
    auto scrolled = [weak](int delta, StatusNotifierItem::Orientation orientation) {
        if (auto root = weak.lock()) {
            root->wheel_->scrolled(delta, orientation == StatusNotifierItem::Orientation::horizontal);
        }
    };
    menuBar_->onScroll = scrolled;
    statusItem_->item().onScroll = scrolled;
}

void AppDependencies::observeWheel() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    settings_->changed().connect([weak](AppSettings::Key key) {
        if (key != AppSettings::Key::wheelSwitchesBars) return;
        if (auto root = weak.lock()) root->followWheel();
    });
    followWheel();
}

void AppDependencies::followWheel() {
    const bool on = settings_->wheelSwitchesBars();
    if (on == wheel_->isOn) return;
    wheel_->isOn = on;
    if (on) {
        wheel_->start();
    } else {
        wheel_->stop();
    }
}

void AppDependencies::observeBarsForHotKeys() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    auto follow = [weak] {
        if (auto root = weak.lock()) root->followBarsForHotKeys();
    };
    for (sigc::signal<void()>* changed : {&libraryStore_->activeBarIDChanged(), &libraryStore_->libraryChanged()}) {
        changed->connect(follow);
    }
    settings_->changed().connect([follow](AppSettings::Key key) {
        switch (key) {
        case AppSettings::Key::menuHotKey:
        case AppSettings::Key::shortcutKeys:
        case AppSettings::Key::customShortcutModifiers:
        case AppSettings::Key::activeBarHotKey: follow(); break;
        default: break;
        }
    });
    followBarsForHotKeys();
}

void AppDependencies::followBarsForHotKeys() {
    const int count = static_cast<int>(menuBar_->numberedShortcuts().size());
    const NumberKeys keys = NumberKeys::resolved(settings_->shortcutKeys(), settings_->customShortcutModifiers());
    // One re-grab for a burst of changes.
    hotKeys_->registerSoon(count, keys, settings_->menuHotKey(), settings_->activeBarHotKey());
    modifierWatch_->update(keys, count > 0);
}

void AppDependencies::wireAssistantLink() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    toolService_->allowsWrites = [weak] {
        auto root = weak.lock();
        return root && root->settings_->assistantWritesEnabled();
    };
    toolService_->onProposal = [weak](Proposal proposal, ToolService::Decide decide) {
        auto root = weak.lock();
        if (!root) return;
        root->proposalInbox_->present(std::move(proposal), std::nullopt, *root->libraryStore_, std::move(decide));
        root->showManager("proposal");
    };
    // Accounts go after the apply has returned, each written at once.
    proposalInbox_->removeSession = [weak](ID<Session> id) {
        auto root = weak.lock();
        if (!root) return;
        root->executor_.post([weak, id] {
            auto root = weak.lock();
            if (!root) return;
            root->libraryStore_->removeSession(id);
            root->libraryStore_->flush();
        });
    };
    // The same granted-folder reach the opener uses (set in wire() before this).
    toolService_->reach = opener_->reach;
    proposalInbox_->reachPath = opener_->reach;
    // As a click on its icon would; a failure is the opener's to show.
    toolService_->openShortcut = [weak](const Shortcut& shortcut, ID<Bar>) {
        auto root = weak.lock();
        return root && root->opener_->open(shortcut).kind() == Opener::Outcome::Kind::opened;
    };
}

void AppDependencies::respondToAssistant(const std::string& line, ToolSocket::Completion completion) {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    ToolProtocol::ToolRunner runner = [weak](const std::string& name, const ToolProtocol::Arguments& arguments,
                                             ToolProtocol::Done done) {
        auto root = weak.lock();
        if (!root) {
            done(ToolProtocol::ToolOutcome::failure("Vellquin is quitting."));
            return;
        }
        root->toolService_->call(name, arguments, "An assistant", std::move(done));
    };
    ToolProtocol::respond(line, toolService_->appVersion, &ToolService::descriptions, runner, std::move(completion));
}

void AppDependencies::observeAssistants() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    settings_->changed().connect([weak](AppSettings::Key key) {
        if (key != AppSettings::Key::assistantsEnabled) return;
        if (auto root = weak.lock()) root->followAssistants();
    });
    followAssistants();
}

void AppDependencies::followAssistants() {
    if (!toolSocket_) return;
    if (settings_->assistantsEnabled()) {
        toolSocket_->start();
    } else {
        toolSocket_->stop();
    }
}

void AppDependencies::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<AppDependencies> weak = weak_from_this();

    makeAppMenu();
    // The content blocker starts here.
    observeWheel();
    observeBarsForHotKeys();

    systemAppearance_ = std::make_unique<SystemAppearance>();
    systemAppearance_->changed().connect([weak] {
        auto root = weak.lock();
        if (!root) return;
        root->applyAppearance();
        // Tray and menu images follow the desktop, not the app's own choice.
        root->icons_->setDarkAppearance(root->systemAppearance_->isDark());
    });
    systemAppearance_->start();
    icons_->setDarkAppearance(systemAppearance_->isDark());
    // The browsing-defaults observer arms here.
    observeAssistants();

    watcher_.start();
    statusItem_->install();
    observeAppearance();

    if (settings_->takeFirstLaunch() && !loginItem_.isEnabled()) {
        if (std::error_code error = loginItem_.enable()) {
            Log::app().error("could not open at login: " + error.message());
        }
    }
    menuBar_->start();
    // The introduction, the panel browser, the update driver and the
    // removal of orphaned website data start here.

    Log::app().notice("Vellquin started");
    makeTestEdit();
}

void AppDependencies::willTerminate() {
    // The browsers write their pending sizes and visits first, into the
    // library store.
    libraryStore_->flush();
    grants_->flush();
    settings_->file().flush();
    // Then the assistant socket closes.
    if (toolSocket_) toolSocket_->stop();
}

void AppDependencies::makeAppMenu() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    AppMenu::Callbacks callbacks;
    // The opener reports its own failures.
    callbacks.open = [weak](const Shortcut& shortcut) {
        if (auto root = weak.lock()) root->opener_->open(shortcut);
    };
    callbacks.onSettings = [weak] {
        if (auto root = weak.lock()) root->showManager("settings");
    };
    callbacks.onQuit = [weak] {
        if (auto root = weak.lock(); root && root->onQuit) root->onQuit();
    };
    callbacks.onEdit = [weak](ID<Shortcut> id) {
        auto root = weak.lock();
        if (!root) return;
        root->libraryStore_->setEditRequest(LibraryStore::EditRequest(id, std::nullopt, std::nullopt));
        root->showManager("");
    };
    callbacks.onEditBar = [weak](ID<Bar> id) {
        if (auto root = weak.lock()) root->showManager("bar " + id.uuid.text());
    };
    menuImages_ = std::make_shared<MenuImages>(*icons_, [remote = remoteIcons_.get()] { return remote->generation(); });
    appMenu_ = AppMenu::make(*libraryStore_, menuImages_->picture(), std::move(callbacks));
    ShortcutMenu::Apps apps =
        MenuApps::make(menuImages_, BookmarkAccess(BookmarkAccess::installKey(supportDirectory_)), *Workspace::shared());
    apps.symbol = [weak](std::string_view name) {
        auto root = weak.lock();
        return root ? ShortcutMenu::symbolImage(*root->icons_, name) : MenuImage{};
    };
    ShortcutMenu::apps() = std::move(apps);

    statusItem_->menuProvider = [weak] {
        auto root = weak.lock();
        return root ? root->appMenu() : std::vector<TrayMenuItem>{};
    };
    // Tray hosts draw the menu they hold, so it is built again after every
    // change that shows in it, not only when a host is about to show it.
    for (sigc::signal<void()>* changed : {&libraryStore_->barsChanged(), &libraryStore_->activeBarIDChanged(),
                                          &libraryStore_->libraryChanged()}) {
        changed->connect([weak] {
            if (auto root = weak.lock()) root->scheduleAppMenuRefresh();
        });
    }
    // The bars' rows were made with the pictures of their time.
    for (sigc::signal<void()>* changed : {&icons_->appearanceChanged(), &remoteIcons_->generationChanged()}) {
        changed->connect([weak] {
            auto root = weak.lock();
            if (!root) return;
            root->appMenu_->picturesChanged();
            root->scheduleAppMenuRefresh();
        });
    }
}

void AppDependencies::scheduleAppMenuRefresh() {
    // A burst of edits rebuilds the menu once.
    if (appMenuRefreshPending_) return;
    appMenuRefreshPending_ = true;
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    executor_.post([weak] {
        auto root = weak.lock();
        if (!root) return;
        root->appMenuRefreshPending_ = false;
        if (root->statusItem_->isInstalled()) root->statusItem_->refreshMenu();
    });
}

std::vector<TrayMenuItem> AppDependencies::appMenu() {
    return appMenu_ ? ShortcutMenu::items(appMenu_->build()) : std::vector<TrayMenuItem>{};
}

void AppDependencies::observeAppearance() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    settings_->changed().connect([weak](AppSettings::Key key) {
        if (key != AppSettings::Key::appearance) return;
        if (auto root = weak.lock()) root->applyAppearance();
    });
    applyAppearance();
}

void AppDependencies::applyAppearance() {
    const bool dark = prefersDark(settings_->appearance()).value_or(systemAppearance_ && systemAppearance_->isDark());
    // Every window of the app follows GTK's setting; the Manager and the
    // browsers pass it on to their pages when they exist.
    if (auto gtk = Gtk::Settings::get_default()) {
        if (gtk->property_gtk_application_prefer_dark_theme().get_value() != dark) {
            gtk->property_gtk_application_prefer_dark_theme() = dark;
        }
    }
}

std::optional<std::string> AppDependencies::open(const std::vector<OpenedItem>& items) {
    std::vector<std::string> sent;
    for (const OpenedItem& item : items) {
        switch (item.kind) {
        case OpenedItem::Kind::managerAddress: showManager(""); break;
        case OpenedItem::Kind::proposalDocument: {
            std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(item.text.c_str(), nullptr, nullptr),
                                                         &g_free);
            if (uri) sent.emplace_back(uri.get());
            break;
        }
        case OpenedItem::Kind::dropItem: sent.push_back(item.text); break;
        }
    }
    if (sent.empty()) return std::nullopt;
    return services_->addToVellquin(sent);
}

void AppDependencies::openDocument(const std::filesystem::path& file) {
    const std::string fileName = file.filename().string();
    std::string explanation;
    DocumentFile::Result read = DocumentFile::read(file);
    if (read.error) {
        explanation = DocumentFile::explain(fileName, read.error);
    } else {
        // Until the proposal reader and the inbox arrive, a document is only
        // checked to be JSON.
        try {
            JSONReader::parse(read.bytes);
        } catch (const DecodingError& error) {
            explanation = error.detail();
        }
    }
    if (explanation.empty()) {
        Log::app().notice("opened " + fileName + ": the review screen is not built yet");
        return;
    }
    const std::string description = "\u201C" + fileName + "\u201D could not be read.";
    Log::app().error("could not read " + fileName + ": " + description + " " + explanation);
    alert(description, explanation);
}

Gtk::Window& AppDependencies::alertParent() {
    // The app's window in front, when it has one (a menu's window is gone by
    // the time a chosen row runs).
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible() && window->is_active() && !dynamic_cast<Gtk::Dialog*>(window)) return *window;
    }
    return dropPanel().window();
}

void AppDependencies::alert(const std::string& title, const std::string& text) {
    showAlert(alertParent(), title, text);
}

void AppDependencies::showManager(std::string_view selection) {
    Log::app().notice(std::string("show the Manager") + (selection.empty() ? "" : " on ") + std::string(selection) +
                      ": the Manager window is not built yet");
}

bool AppDependencies::acceptDrop(const std::vector<std::string>& urls) {
    bool openedDocument = false;
    std::vector<TargetFactory::Draft> drafts;
    const BookmarkAccess bookmarks(BookmarkAccess::installKey(supportDirectory_));
    for (const std::string& text : urls) {
        if (OpenedItem item = OpenedItem::fromURI(text); item.kind == OpenedItem::Kind::proposalDocument) {
            openDocument(item.text);
            openedDocument = true;
        }
    }
    for (const std::string& text : urls) {
        if (OpenedItem::fromURI(text).kind == OpenedItem::Kind::proposalDocument) continue;
        std::optional<URL> url = URL::parse(text);
        if (!url) continue;
        try {
            drafts.push_back(TargetFactory::draft(*url, bookmarks));
        } catch (const std::exception&) {
            // Left out without a word.
        }
    }
    if (drafts.empty()) {
        showDropPanel(false);
        return openedDocument;
    }
    dropInbox_.ask(drafts, libraryStore_->activeBarID());
    showDropPanel(true);
    Log::app().notice(std::to_string(drafts.size()) + " dropped on the app's icon");
    return true;
}

DropPanel& AppDependencies::dropPanel() {
    if (!dropPanel_) {
        dropPanel_ = std::make_unique<DropPanel>(dropInbox_, *libraryStore_, executor_);
        std::weak_ptr<AppDependencies> weak = weak_from_this();
        dropPanel_->onDrop = [weak](const std::vector<std::string>& urls) {
            auto root = weak.lock();
            return root && root->acceptDrop(urls);
        };
        // Where the own icon's menu was last opened; centred before that.
        dropPanel_->anchor = [weak]() -> std::optional<X11Placement::Point> {
            auto root = weak.lock();
            return root ? root->statusItem_->anchor() : std::nullopt;
        };
        dropPanel_->view().iconFor = DropInboxView::iconsFrom(*icons_);
    }
    return *dropPanel_;
}

void AppDependencies::showDropPanel(bool show) {
    if (show) {
        dropPanel().show();
    } else if (dropPanel_) {
        dropPanel_->putAway();
    }
}

void AppDependencies::cycleBar(long step) {
    if (auto target = BarCycling::target(libraryStore_->bars(), libraryStore_->activeBarID(), step)) {
        libraryStore_->activate(*target);
    }
}

std::vector<ShortcutMenu::Row> AppDependencies::shortcutMenuRows(ID<Shortcut> id) { return menuContexts_->rows(id); }

std::vector<ShortcutMenu::Row> AppDependencies::shortcutMenuRows(ID<Shortcut> id, ID<Bar> bar) {
    return menuContexts_->rows(id, bar);
}

void AppDependencies::editShortcut(ID<Shortcut> id) {
    libraryStore_->setEditRequest(LibraryStore::EditRequest(id, std::nullopt, std::nullopt));
    showManager("");
}

void AppDependencies::makeTestEdit() {
    const char* text = std::getenv("VELLQUIN_TEST_PENDING_EDIT");
    if (!text || !*text) return;
    libraryStore_->mutate([name = std::string(text)](Library& library) {
        if (!library.shortcuts.empty()) library.shortcuts.front().name = name;
    });
    Log::app().notice("test edit pending");
}

} // namespace vellquin
