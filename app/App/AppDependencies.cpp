#include "App/AppDependencies.hpp"

#include "App/BarCycling.hpp"
#include "App/DocumentFile.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Library/StarterBar.hpp"
#include "Platform/Log.hpp"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/settings.h>

#include <cstdlib>

namespace vellquin {

namespace {

// The grant store's write delay, as the library store's.
constexpr double grantsWriteDelay = 0.4;

// A warning with one button, owned by itself until dismissed.
void showAlert(const std::string& title, const std::string& text) {
    auto* dialog = new Gtk::MessageDialog(title, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::OK, true);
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
      remoteIcons_(std::make_unique<RemoteIconStore>(std::nullopt, executor)),
      settings_(AppSettings::standard(executor)),
      icons_(std::make_unique<IconRenderer>(IconRenderer::Remote{
          .generation = [icons = remoteIcons_.get()] { return icons->generation(); },
          .favicon = [icons = remoteIcons_.get()](const URL& page) { return icons->favicon(page); },
          .image = [icons = remoteIcons_.get()](const URL& address) { return icons->image(address); },
      })),
      supportDirectory_(SupportDirectory::application("Vellquin")),
      libraryStore_(LibraryStore::standard(supportDirectory_, executor)) {
    // The browsing-account data stores, the content blocker, the app-link
    // resolver, the modifier watch and the wheel come before the preferences
    // (beside the web-site icon store); the Manager route, the proposal inbox, the playing pages,
    // the drop inbox and the Welcome state beside the login item.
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
    // The tool service and its socket come here.
    menuBar_ = std::make_unique<MenuBarController>(*libraryStore_, watcher_, *icons_, *remoteIcons_, executor);
    menuContexts_ = ShortcutMenuContextBuilder::make(*libraryStore_);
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
}

void AppDependencies::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<AppDependencies> weak = weak_from_this();

    statusItem_->menuProvider = [weak] {
        auto root = weak.lock();
        return root ? root->appMenu() : std::vector<TrayMenuItem>{};
    };
    // The hot keys, the wheel and the held-modifier watch get their
    // callbacks here, then the content blocker starts.

    systemAppearance_ = std::make_unique<SystemAppearance>();
    systemAppearance_->changed().connect([weak] {
        if (auto root = weak.lock()) root->applyAppearance();
    });
    systemAppearance_->start();
    // The browsing-defaults and assistants observers arm here.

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
}

std::vector<TrayMenuItem> AppDependencies::appMenu() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    return {TrayMenuItem::action("Quit Vellquin", [weak] {
        if (auto root = weak.lock(); root && root->onQuit) root->onQuit();
    })};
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

void AppDependencies::open(const std::vector<OpenedItem>& items) {
    std::vector<std::string> drops;
    for (const OpenedItem& item : items) {
        switch (item.kind) {
        case OpenedItem::Kind::managerAddress: showManager(""); break;
        case OpenedItem::Kind::proposalDocument: openDocument(item.text); break;
        case OpenedItem::Kind::dropItem: drops.push_back(item.text); break;
        }
    }
    if (!drops.empty()) acceptDrop(drops);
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
    showAlert(description, explanation);
}

void AppDependencies::showManager(std::string_view selection) {
    Log::app().notice(std::string("show the Manager") + (selection.empty() ? "" : " on ") + std::string(selection) +
                      ": the Manager window is not built yet");
}

bool AppDependencies::acceptDrop(const std::vector<std::string>& urls) {
    Log::app().notice("the drop panel is not built yet: " + std::to_string(urls.size()) + " item(s) left alone");
    return false;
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
