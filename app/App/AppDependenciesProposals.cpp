#include "App/AppDependencies.hpp"

#include "Features/Icons/RemoteIconStore.hpp"
#include "Features/Proposals/ProposalFiles.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"

#include <sigc++/adaptors/track_obj.h>

namespace vellquin {

void AppDependencies::wireProposals() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    reviewIcons_ = std::make_unique<IconRenderer>(icons_->remoteIcons(), false);

    opening_->readDocument = [weak](const std::filesystem::path& file, OpeningModule::Alert alert) {
        auto root = weak.lock();
        if (!root) return;
        root->assistantLink_->readDocument(file, std::move(alert));
        root->showManager("proposal");
    };
    manager_->exportBar = [weak](ID<Bar> id) {
        auto root = weak.lock();
        if (!root) return;
        for (const Bar& bar : root->libraryStore_->bars()) {
            if (bar.id == id) {
                ProposalFiles::exportBar(root->documentPanels_, root->manager_->openWindow(), bar, *root->libraryStore_);
            }
        }
    };
    manager_->chooseDocument = [weak](std::function<void(const std::filesystem::path&)> chosen) {
        if (auto root = weak.lock()) {
            ProposalFiles::chooseAndOpen(root->documentPanels_, root->manager_->openWindow(), std::move(chosen));
        }
    };
    manager_->exportShortcut = [weak](const Shortcut& shortcut) {
        if (auto root = weak.lock()) {
            ProposalFiles::exportShortcut(root->documentPanels_, root->manager_->openWindow(), shortcut,
                                          *root->libraryStore_);
        }
    };
    manager_->setPageProvider(ManagerSelection::Kind::proposal, [weak](const ManagerSelection&) -> Gtk::Widget* {
        auto root = weak.lock();
        if (!root) return nullptr;
        auto* view = Gtk::make_managed<ProposalReviewView>(root->assistantLink_->proposalInbox(),
                                                           *root->libraryStore_, root->executor_,
                                                           root->reviewIcons_.get());
        view->documentPanels = root->documentPanels_;
        view->openDocument = [weak](const std::filesystem::path& file) {
            if (auto root = weak.lock()) root->opening_->openDocument(file);
        };
        view->refusal = [weak](const URL& address) -> std::optional<std::string> {
            auto root = weak.lock();
            return root ? root->opening_->refusal(address) : std::nullopt;
        };
        view->appName = [weak](const std::string& id) -> std::optional<std::string> {
            auto root = weak.lock();
            return root ? root->opening_->appName(id) : std::nullopt;
        };
        view->onEdit = [weak](const Shortcut& shortcut, bool member) {
            if (auto root = weak.lock()) root->manager_->editProposed(shortcut, member);
        };
        // The row open in the drawer is highlighted for as long as the view lives.
        auto followDrawer = [weak, view] {
            if (auto root = weak.lock()) view->setEditing(root->manager_->editingProposed());
        };
        followDrawer();
        root->manager_->drawerChanged().connect(sigc::track_obj(followDrawer, *view));
        view->mint = [weak](const std::string& path) {
            auto root = weak.lock();
            if (!root) throw std::runtime_error("the app is closing");
            return root->opening_->mintBookmark(path);
        };
        // The rows drawn at construction knew no edit handler.
        view->redraw();
        return view;
    });
}

} // namespace vellquin
