/*
 * Connects the Manager's account ports and the assistant link's account removal to the browser's
 * accounts. Each callback holds the browser weakly and checks both it and its accounts() before
 * the call. With either missing it does nothing, and a done callback it was given is then not
 * called.
 */
#include "App/AppDependencies.hpp"

namespace vellquin {

void AppDependencies::wireAccounts() {
    browser_->manageAccounts(*libraryStore_);
    std::weak_ptr<BrowserModule> browser = browser_;
    auto deleteSession = [browser](ID<Session> id) {
        auto module = browser.lock();
        if (module && module->accounts()) module->accounts()->deleteSession(id);
    };
    manager_->accounts.siteCount = [browser](ID<Session> id, std::function<void(std::optional<std::size_t>)> done) {
        auto module = browser.lock();
        if (module && module->accounts()) module->accounts()->siteCount(id, std::move(done));
    };
    manager_->accounts.clearData = [browser](ID<Session> id, std::function<void()> done) {
        auto module = browser.lock();
        if (module && module->accounts()) module->accounts()->clearSessionData(id, std::move(done));
    };
    manager_->accounts.deleteSession = deleteSession;
    // An applied proposal's account removal runs the same steps.
    assistantLink_->deleteSession = deleteSession;
}

} // namespace vellquin
