/*
 * Joins the proposals module with the opening module, the Manager and the assistant link, in both
 * directions. Documents come in through the opening module's readDocument and assistants'
 * proposals through onProposal; the review page is shown in the Manager, whose export and choose
 * actions lead back to the proposals module. The callbacks lock weak pointers at each call, so the
 * modules do not keep one another alive.
 */
#include "App/AppDependencies.hpp"

#include <stdexcept>

namespace vellquin {

void AppDependencies::wireProposals() {
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    std::weak_ptr<ProposalsModule> proposals = proposals_;
    std::weak_ptr<OpeningModule> opening = opening_;
    std::weak_ptr<ManagerModule> manager = manager_;

    proposals_->reach = opening_->reach();
    // The bookmarks are captured by value, so verifying needs no lock on the opening module.
    proposals_->verify = [bookmarks = opening_->bookmarks()](const Bookmark& bookmark) {
        return bookmarks.verify(bookmark);
    };
    proposals_->showManager = [weak](std::string_view selection) {
        if (auto root = weak.lock()) root->showManager(selection);
    };
    proposals_->refusal = [opening](const URL& address) -> std::optional<std::string> {
        auto module = opening.lock();
        return module ? module->refusal(address) : std::nullopt;
    };
    proposals_->appName = [opening](const std::string& id) -> std::optional<std::string> {
        auto module = opening.lock();
        return module ? module->appName(id) : std::nullopt;
    };
    proposals_->openDocument = [opening](const std::filesystem::path& file) {
        if (auto module = opening.lock()) module->openDocument(file);
    };
    // A bookmark has no neutral value to return, so a module that is gone is told by an exception,
    // which the user of this port must expect.
    proposals_->mint = [opening](const std::string& path) {
        auto module = opening.lock();
        if (!module) throw std::runtime_error("the app is closing");
        return module->mintBookmark(path);
    };
    proposals_->editProposed = [manager](const Shortcut& shortcut, bool member) {
        if (auto module = manager.lock()) module->editProposed(shortcut, member);
    };
    proposals_->editingProposed = [manager]() -> std::optional<ID<Shortcut>> {
        auto module = manager.lock();
        return module ? module->editingProposed() : std::nullopt;
    };
    manager_->drawerChanged().connect([proposals] {
        if (auto module = proposals.lock()) module->drawerChanged();
    });
    // The proposals module supplies the page, and the Manager is told to keep it before it is
    // returned. The result is null when that module is gone or has no page.
    manager_->setPageProvider(ManagerSelection::Kind::proposal, [proposals, manager](const ManagerSelection&) {
        auto module = proposals.lock();
        Gtk::Widget* page = module ? module->reviewPage() : nullptr;
        if (auto shown = manager.lock(); shown && page) shown->keepPage(*page);
        return page;
    });

    // The alert is moved into the module; with the module gone it is dropped uncalled, as is
    // decide below.
    opening_->readDocument = [proposals](const std::filesystem::path& file, OpeningModule::Alert alert) {
        if (auto module = proposals.lock()) module->readDocument(file, std::move(alert));
    };
    assistantLink_->onProposal = [proposals](ProposalInbox::Reviewed reviewed, ToolService::Decide decide) {
        if (auto module = proposals.lock()) module->present(std::move(reviewed), std::move(decide));
    };
    // The Manager's document actions ask over its window.
    manager_->exportBar = [weak](ID<Bar> id) {
        // One lock on the root is enough, since it owns both modules used here.
        if (auto root = weak.lock()) root->proposals_->exportBar(id, root->manager_->openWindow());
    };
    manager_->exportShortcut = [weak](const Shortcut& shortcut) {
        if (auto root = weak.lock()) root->proposals_->exportShortcut(shortcut, root->manager_->openWindow());
    };
    manager_->chooseDocument = [weak](std::function<void(const std::filesystem::path&)> chosen) {
        if (auto root = weak.lock()) root->proposals_->chooseDocument(root->manager_->openWindow(), std::move(chosen));
    };
}

} // namespace vellquin
