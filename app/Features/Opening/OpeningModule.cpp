/*
 * Builds the objects of the opening feature, joins them through callbacks, and routes what the app
 * is sent or has dropped on it. make() constructs the module and then runs wire(), which must come
 * before open() because it creates services_. Sent addresses and drops on the panel meet in
 * acceptDrop(), which gives proposal documents to openDocument() and turns the rest into drafts
 * for dropInbox_ and its panel. The callbacks set on owned objects hold the module weakly and do
 * nothing, or answer with a default, once it is gone.
 */
#include "Features/Opening/OpeningModule.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Features/Proposals/ProposalFiles.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Storage/SupportDirectory.hpp"
#include "UI/Dialogs.hpp"


namespace vellquin {

// Members are initialised in the order the header declares them, and the dependencies rest on that
// order: rootAccess_ and opener_ take bookmarks_, opener_ also takes workspace_, and
// appLinkResolver_ dereferences slackWorkspaces_.
OpeningModule::OpeningModule(Executor& executor, AppSettings& settings, const SupportDirectory& supportDirectory,
                             LibraryStore& store, RootGrantStore& grants, IconRenderer& icons)
    : executor_(executor),
      settings_(settings),
      store_(store),
      icons_(icons),
      workspace_(std::make_shared<Workspace>()),
      bookmarks_(BookmarkAccess::forInstall(supportDirectory)),
      rootAccess_(std::make_unique<RootAccess>(grants, bookmarks_)),
      // Pages open in the system's browser: there is no browser of the app's own.
      opener_(std::make_unique<Opener>(store, std::nullopt, workspace_, std::make_shared<ShortcutsEvents>(),
                                       bookmarks_)),
      slackWorkspaces_(std::make_unique<SlackWorkspaceStore>(settings.file())),
      appLinkResolver_(std::make_unique<AppLinkResolver>(*slackWorkspaces_, AppLinkResolver::installedIn(*workspace_))) {}

OpeningModule::~OpeningModule() = default;

std::shared_ptr<OpeningModule> OpeningModule::make(Executor& executor, AppSettings& settings,
                                                   const SupportDirectory& supportDirectory, LibraryStore& store,
                                                   RootGrantStore& grants, IconRenderer& icons) {
    // The constructor is private, so std::make_shared cannot reach it. wire() waits until the
    // shared_ptr exists, because weak_from_this() in the constructor would give an empty pointer
    // and the callbacks would find no module.
    std::shared_ptr<OpeningModule> module(
        new OpeningModule(executor, settings, supportDirectory, store, grants, icons));
    module->wire();
    return module;
}

void OpeningModule::wire() {
    std::weak_ptr<OpeningModule> weak = weak_from_this();
    // The module owns opener_, so capturing a shared_ptr here would form a cycle and neither would
    // be freed. The settings are asked at each call, not once at wiring.
    opener_->defaults = [weak] {
        auto module = weak.lock();
        return module ? module->settings_.browsing() : BrowsingDefaults::standard();
    };
    opener_->showAlert = [weak](const std::string& title, const std::string& sentence) {
        if (auto module = weak.lock()) module->alert(title, sentence);
    };
    // The header's reach() hands out copies of this function, which may outlive the module.
    opener_->reach = [weak](const std::string& path) -> std::optional<Bookmark> {
        auto module = weak.lock();
        return module ? module->rootAccess_->reach(path) : std::nullopt;
    };
    services_ = std::make_unique<ServicesProvider>([weak](const std::vector<std::string>& urls) {
        auto module = weak.lock();
        return module && module->acceptDrop(urls);
    });
}

std::optional<std::string> OpeningModule::open(const std::vector<OpenedItem>& items) {
    std::vector<std::string> sent;
    for (const OpenedItem& item : items) {
        switch (item.kind) {
        case OpenedItem::Kind::managerAddress:
            if (showManager) showManager("");
            break;
        case OpenedItem::Kind::proposalDocument: {
            // g_filename_to_uri needs an absolute path and gives null otherwise; such an item is
            // skipped. Its string must be released with g_free, hence the deleter.
            std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(item.text.c_str(), nullptr, nullptr),
                                                         &g_free);
            if (uri) sent.emplace_back(uri.get());
            break;
        }
        case OpenedItem::Kind::dropItem: sent.push_back(item.text); break;
        }
    }
    // A call with nothing but Manager addresses ends here, with no sentence for the sender.
    if (sent.empty()) return std::nullopt;
    return services_->addToVellquin(sent);
}

void OpeningModule::openDocument(const std::filesystem::path& file) {
    // Told after the document was read on another thread: the module may be gone.
    Alert alerting = [weak = weak_from_this()](const std::string& title, const std::string& text) {
        if (auto module = weak.lock()) module->alert(title, text);
    };
    if (readDocument) {
        readDocument(file, std::move(alerting));
    } else {
        ProposalFiles::open(file, {}, alerting);
    }
}

bool OpeningModule::acceptDrop(const std::vector<std::string>& urls) {
    bool openedDocument = false;
    std::vector<TargetFactory::Draft> drafts;
    for (const std::string& text : urls) {
        // Documents get a pass of their own and count as taken even when no draft follows. One
        // document and two good links give two drafts and true; the document alone gives no
        // drafts, so the panel is not opened, but still true.
        if (OpenedItem item = OpenedItem::fromURI(text); item.kind == OpenedItem::Kind::proposalDocument) {
            openDocument(item.text);
            openedDocument = true;
        }
    }
    for (const std::string& text : urls) {
        if (OpenedItem::fromURI(text).kind == OpenedItem::Kind::proposalDocument) continue;
        std::optional<URL> url = URL::parse(text);
        if (!url) continue;
        // The try stands inside the loop, so an address that yields no draft drops out alone and
        // the others go on.
        try {
            drafts.push_back(TargetFactory::draft(*url, bookmarks_));
        } catch (const std::exception&) {
            // Left out without a word.
        }
    }
    if (drafts.empty()) {
        showDropPanel(false);
        return openedDocument;
    }
    dropInbox_.ask(drafts, store_.activeBarID());
    showDropPanel(true);
    Log::app().notice(std::to_string(drafts.size()) + " dropped on the app's icon");
    return true;
}

DropPanel& OpeningModule::dropPanel() {
    if (!dropPanel_) {
        dropPanel_ = std::make_unique<DropPanel>(dropInbox_, store_, executor_);
        std::weak_ptr<OpeningModule> weak = weak_from_this();
        // Leads back to acceptDrop(), so a drop on the panel takes the same path as items from the
        // Services entry.
        dropPanel_->onDrop = [weak](const std::vector<std::string>& urls) {
            auto module = weak.lock();
            return module && module->acceptDrop(urls);
        };
        // Where the own icon's menu was last opened; centred before that.
        dropPanel_->anchor = [weak]() -> std::optional<X11Placement::Point> {
            auto module = weak.lock();
            return module && module->anchor ? module->anchor() : std::nullopt;
        };
        dropPanel_->view().iconFor = DropInboxView::iconsFrom(icons_);
    }
    return *dropPanel_;
}

void OpeningModule::showDropPanel(bool show) {
    if (show) {
        dropPanel().show();
    } else if (dropPanel_) {
        // A panel that was never made is left unmade: calling dropPanel() here would build one
        // only to hide it.
        dropPanel_->putAway();
    }
}

Gtk::Window* OpeningModule::shownPanel() {
    return dropPanel_ && dropPanel_->isShown() ? &dropPanel_->window() : nullptr;
}

std::optional<std::string> OpeningModule::appName(const std::string& id) { return appNames()(id); }

ShortcutDifference::AppName OpeningModule::appNames() const {
    // Holds a share of the Workspace, so it still answers after the module is gone. The id leads
    // to the app's entry and the entry to its name; an empty name counts as none.
    return [workspace = workspace_](const std::string& id) -> std::optional<std::string> {
        std::optional<std::string> entry = workspace->urlForApplication(id);
        if (!entry) return std::nullopt;
        std::string name = workspace->appName(*entry);
        if (name.empty()) return std::nullopt;
        return name;
    };
}

OpeningModule::Catalogue OpeningModule::catalogue() const {
    return [weak = std::weak_ptr<Workspace>(workspace_)] {
        auto workspace = weak.lock();
        return workspace ? DeepLinkCatalog::apps(AppLinkResolver::installedIn(*workspace))
                         : std::vector<DeepLinkCatalog::App>{};
    };
}

void OpeningModule::alert(const std::string& title, const std::string& text) {
    // A menu's window is gone by the time a chosen row runs: the window the
    // person acted in is the one in front, else (the tray's menu) the one
    // the root names.
    Gtk::Window* parent = Dialogs::windowInFront();
    if (!parent && trayParent) parent = trayParent();
    Dialogs::alert(parent, {title, text, {}});
}

} // namespace vellquin
