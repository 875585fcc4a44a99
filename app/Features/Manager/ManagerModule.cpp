#include "Features/Manager/ManagerModule.hpp"

#include "App/AppSettings.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

std::shared_ptr<ManagerModule> ManagerModule::make(AppSettings& settings, LibraryStore& store, ProposalInbox* inbox) {
    std::shared_ptr<ManagerModule> module(new ManagerModule(settings, store, inbox));
    module->wire();
    return module;
}

ManagerModule::ManagerModule(AppSettings& settings, LibraryStore& store, ProposalInbox* inbox)
    : settings_(settings), store_(store), inbox_(inbox) {}

ManagerModule::~ManagerModule() {
    for (auto& connection : connections_) connection.disconnect();
}

void ManagerModule::wire() {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    window_ = std::make_unique<ManagerWindowController>(settings_.file(), [weak]() -> Gtk::Widget* {
        auto module = weak.lock();
        if (!module) return nullptr;
        auto* view = Gtk::make_managed<ManagerView>(module->route_, module->store_, module->inbox_,
                                                    module->settings_.file());
        if (module->exportBar) {
            view->sidebar().exportBar = [weak](ID<Bar> bar) {
                if (auto module = weak.lock()) module->exportBar(bar);
            };
        }
        view->sidebar().deleteSession = [weak](ID<Session> id) {
            if (auto module = weak.lock()) module->deleteFromSidebar(id);
        };
        view->setNoticeShown(module->noticeShown_);
        for (const auto& [kind, provider] : module->providers_) view->setPageProvider(kind, provider);
        view->titleChanged().connect([weak] {
            auto module = weak.lock();
            if (module && module->view_ && module->window_->window()) {
                module->window_->window()->set_title(module->view_->title());
            }
        });
        module->view_ = view;
        return view;
    });

    providers_[ManagerSelection::Kind::session] = [weak](const ManagerSelection& selection) -> Gtk::Widget* {
        auto module = weak.lock();
        if (!module || !selection.sessionID()) return nullptr;
        auto* detail = Gtk::make_managed<SessionDetailView>(*selection.sessionID(), module->store_,
                                                            module->accountOperations());
        if (module->ask) detail->ask = module->ask;
        return detail;
    };

    connections_.push_back(route_.selectionChanged().connect([weak] {
        auto module = weak.lock();
        if (!module) return;
        // Picking a bar makes it the showing bar; a bar that is gone (or
        // cannot be shown) gives way to the showing one.
        if (auto bar = module->route_.selection() ? module->route_.selection()->barID() : std::nullopt) {
            module->store_.activate(*bar);
        }
        module->followShowingBar();
    }));
    for (sigc::signal<void()>* changed : {&store_.activeBarIDChanged(), &store_.barsChanged()}) {
        connections_.push_back(changed->connect([weak] {
            if (auto module = weak.lock()) module->followShowingBar();
        }));
    }
}

void ManagerModule::followShowingBar() {
    const std::optional<ManagerSelection>& selection = route_.selection();
    const std::optional<ID<Bar>>& showing = store_.activeBarID();
    if (!selection || selection->kind != ManagerSelection::Kind::bar || !showing) return;
    if (*selection->barID() != *showing) route_.setSelection(ManagerSelection::bar(*showing));
}

SessionDetailView::Operations ManagerModule::accountOperations() {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    SessionDetailView::Operations operations;
    operations.siteCount = [weak](ID<Session> id, std::function<void(std::optional<std::size_t>)> done) {
        auto module = weak.lock();
        if (module && module->accounts.siteCount) module->accounts.siteCount(id, std::move(done));
    };
    operations.clearData = [weak](ID<Session> id, std::function<void()> done) {
        auto module = weak.lock();
        if (module && module->accounts.clearData) module->accounts.clearData(id, std::move(done));
    };
    operations.deleteSession = [weak](ID<Session> id) {
        auto module = weak.lock();
        if (module && module->accounts.deleteSession) module->accounts.deleteSession(id);
    };
    return operations;
}

void ManagerModule::askQuestion(const SessionQuestion& question, std::function<void(bool)> answer) {
    if (ask) {
        ask(question, std::move(answer));
    } else if (view_) {
        askInDialog(*view_)(question, std::move(answer));
    }
}

void ManagerModule::deleteFromSidebar(ID<Session> id) {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    auto decide = [weak, id](bool asks) {
        auto module = weak.lock();
        if (!module) return;
        auto remove = [weak, id](bool yes) {
            auto module = weak.lock();
            if (yes && module && module->accounts.deleteSession) module->accounts.deleteSession(id);
        };
        if (!asks) {
            remove(true);
            return;
        }
        std::string name;
        for (const Session& account : module->store_.sessions()) {
            if (account.id == id) name = account.name;
        }
        module->askQuestion(SessionQuestion::remove(name), remove);
    };
    const std::optional<std::int64_t> usage = store_.usage(id);
    if (SessionQuestion::asksBeforeDeleting(usage, std::nullopt) || !accounts.siteCount) {
        decide(SessionQuestion::asksBeforeDeleting(usage, std::nullopt));
        return;
    }
    accounts.siteCount(id, [decide](std::optional<std::size_t> sites) {
        decide(SessionQuestion::asksBeforeDeleting(0, sites));
    });
}

void ManagerModule::setPageProvider(ManagerSelection::Kind kind, ManagerView::PageProvider provider) {
    providers_[kind] = provider;
    if (view_) view_->setPageProvider(kind, std::move(provider));
}

void ManagerModule::request(std::string_view text) { request(ManagerRequest::parse(text)); }

void ManagerModule::request(const ManagerRequest& request) {
    if (request.kind == ManagerRequest::Kind::select) route_.setSelection(request.selection);
    show();
}

void ManagerModule::show() {
    const bool first = !window_->window();
    // The window opens on the showing bar unless something was routed.
    if (first && !route_.selection() && store_.activeBarID()) {
        route_.setSelection(ManagerSelection::bar(*store_.activeBarID()));
    }
    window_->show();
    if (first && view_ && window_->window()) window_->window()->set_title(view_->title());
}

void ManagerModule::followTray(sigc::signal<void()>& noWatcher, sigc::signal<void()>& appeared) {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    connections_.push_back(noWatcher.connect([weak] {
        auto module = weak.lock();
        if (!module) return;
        module->noticeShown_ = true;
        if (module->view_) module->view_->setNoticeShown(true);
        // The app must not stay invisible.
        module->show();
    }));
    connections_.push_back(appeared.connect([weak] {
        auto module = weak.lock();
        if (!module) return;
        module->noticeShown_ = false;
        if (module->view_) module->view_->setNoticeShown(false);
    }));
}

} // namespace vellquin
