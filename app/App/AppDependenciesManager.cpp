/*
 * Fills the Manager's ports with callbacks into the browser, the editor and the opening module.
 * The account ports go through the root and ask for the browser at the time of the call, so an
 * account operation may be what loads it. The pick and document ports hold their modules weakly.
 */
#include "App/AppDependencies.hpp"

namespace vellquin {

void AppDependencies::wireManagerPorts() {
    // An account's website data is the browser's: it loads for them.
    std::weak_ptr<AppDependencies> weak = weak_from_this();
    // Null when the root is gone or the browser cannot load; the ports below then skip their work
    // and leave done uncalled.
    auto browser = [weak]() -> BrowserPort* {
        auto root = weak.lock();
        return root ? root->browser() : nullptr;
    };
    auto deleteSession = [browser](ID<Session> id) {
        if (BrowserPort* loaded = browser()) loaded->deleteSession(id);
    };
    manager_->accounts.siteCount = [browser](ID<Session> id, std::function<void(std::optional<std::size_t>)> done) {
        if (BrowserPort* loaded = browser()) loaded->siteCount(id, std::move(done));
    };
    manager_->accounts.clearData = [browser](ID<Session> id, std::function<void()> done) {
        if (BrowserPort* loaded = browser()) loaded->clearSessionData(id, std::move(done));
    };
    manager_->accounts.deleteSession = deleteSession;
    // An applied proposal's account removal runs the same steps.
    proposals_->deleteSession = deleteSession;

    std::weak_ptr<EditorModule> editor = editor_;
    std::weak_ptr<ManagerModule> manager = manager_;
    manager_->pick = [editor, manager](AddMenu::Pick pick, std::function<void(AddMenu::Drafts)> done) {
        // Both are needed: the editor makes the drafts, the Manager gives the window to ask over.
        auto adding = editor.lock();
        auto module = manager.lock();
        if (!adding || !module) return;
        // Asked from the bar pane's add menu, in the Manager's window.
        adding->pick(pick == AddMenu::Pick::apps ? AddShortcutFlow::Choice::apps : AddShortcutFlow::Choice::filesOrFolders,
                     module->openWindow(), std::move(done));
    };
    manager_->catalogue = opening_->catalogue();
    std::weak_ptr<OpeningModule> opening = opening_;
    manager_->openDocument = [opening](const std::filesystem::path& file) {
        if (auto module = opening.lock()) module->openDocument(file);
    };
    // A plain pointer with no weak guard: icons_ is declared before manager_, so the root lets go
    // of its Manager before the icons are destroyed.
    manager_->iconsArrived = &icons_->iconsArrived();
}

} // namespace vellquin
