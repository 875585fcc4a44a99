#include "App/AppDependencies.hpp"

#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/DeepLinkCatalog.hpp"

namespace vellquin {

void AppDependencies::wireManagerPorts() {
    browser_->manageAccounts(*libraryStore_);
    std::weak_ptr<BrowserModule> browser = browser_;
    auto deleteSession = [browser](ID<Session> id) {
        if (auto module = browser.lock()) module->deleteSession(id);
    };
    manager_->accounts.siteCount = [browser](ID<Session> id, std::function<void(std::optional<std::size_t>)> done) {
        if (auto module = browser.lock()) module->siteCount(id, std::move(done));
    };
    manager_->accounts.clearData = [browser](ID<Session> id, std::function<void()> done) {
        if (auto module = browser.lock()) module->clearSessionData(id, std::move(done));
    };
    manager_->accounts.deleteSession = deleteSession;
    // An applied proposal's account removal runs the same steps.
    assistantLink_->deleteSession = deleteSession;

    std::weak_ptr<AddShortcutFlow> flow = addShortcutFlow_;
    manager_->pick = [flow](AddMenu::Pick pick, std::function<void(AddMenu::Drafts)> done) {
        auto adding = flow.lock();
        if (!adding) return;
        adding->pick(pick == AddMenu::Pick::apps ? AddShortcutFlow::Choice::apps : AddShortcutFlow::Choice::filesOrFolders,
                     std::move(done));
    };
    std::weak_ptr<OpeningModule> opening = opening_;
    manager_->catalogue = [opening] {
        auto module = opening.lock();
        return module ? DeepLinkCatalog::apps(AppLinkResolver::installedIn(module->workspace()))
                      : std::vector<DeepLinkCatalog::App>{};
    };
    manager_->openDocument = [opening](const std::filesystem::path& file) {
        if (auto module = opening.lock()) module->openDocument(file);
    };
    manager_->iconsArrived = &icons_->iconsArrived();
}

} // namespace vellquin
