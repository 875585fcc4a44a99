/*
 * Builds the settings pages and keeps the login item behind them. The General and Advanced pages
 * get their inputs from the module's optional callbacks, read when the page is made. The functions
 * handed to those pages hold only a weak pointer, so a page that outlives the module does nothing
 * when they are called.
 */
#include "Features/Settings/SettingsModule.hpp"

#include "Core/AppSettings.hpp"
#include "Platform/X11Placement.hpp"

namespace vellquin {

std::shared_ptr<SettingsModule> SettingsModule::make(AppSettings& settings, Executor& executor, Autostart autostart,
                                                     std::string updateKey) {
    // The page makers use weak_from_this(), which works only while a shared_ptr owns the module.
    return std::shared_ptr<SettingsModule>(
        new SettingsModule(settings, executor, std::move(autostart), std::move(updateKey)));
}

SettingsModule::SettingsModule(AppSettings& settings, Executor& executor, Autostart autostart, std::string updateKey)
    : settings_(settings), executor_(executor), loginItem_(std::move(autostart)), updates_(std::move(updateKey)) {}

void SettingsModule::startLoginItem() {
    // Until this read the status is "not registered" even with an entry on disk, and the test
    // below would register it again.
    loginItem_.refresh();
    // The flag is taken before the call and whatever its outcome: the app
    // registers itself at most once.
    if (settings_.takeFirstLaunch() && !loginItem_.isEnabled()) loginItem_.registerItem();
}

GeneralPane* SettingsModule::makeGeneralPane() {
    std::weak_ptr<SettingsModule> weak = weak_from_this();
    GeneralPane::Inputs inputs{settings_, loginItem_};
    inputs.blockerError = blockerError ? blockerError() : nullptr;
    inputs.failedHotKeys = failedHotKeys ? failedHotKeys() : nullptr;
    inputs.hotKeysAvailable = X11Placement::isAvailable();
    inputs.portalHotKeys = portalHotKeys ? portalHotKeys() : nullptr;
    inputs.builtFrom = builtFrom ? builtFrom() : std::nullopt;
    inputs.showWelcome = [weak] {
        // Looks the callback up when called, so one set after the page was made still works.
        if (auto module = weak.lock(); module && module->showWelcome) module->showWelcome();
    };
    inputs.recording = [weak](bool on) {
        if (auto module = weak.lock(); module && module->recording) module->recording(on);
    };
    // The page is managed: the container it is added to will own it.
    return Gtk::make_managed<GeneralPane>(std::move(inputs));
}

AdvancedPane* SettingsModule::makeAdvancedPane() {
    RootGrantStore* store = grants ? grants() : nullptr;
    // The page needs a store to refer to; without one there is no page, and the caller must expect
    // null.
    if (!store) return nullptr;
    std::weak_ptr<SettingsModule> weak = weak_from_this();
    AdvancedPane::Inputs inputs{settings_, *store, executor_};
    if (assistantsUnreachable) inputs.assistantsUnreachable = assistantsUnreachable();
    inputs.pickFolder = [weak](Gtk::Window* parent) {
        if (auto module = weak.lock(); module && module->pickFolder) module->pickFolder(parent);
    };
    return Gtk::make_managed<AdvancedPane>(std::move(inputs));
}

AboutInfoPane* SettingsModule::makeAboutPane() { return Gtk::make_managed<AboutInfoPane>(); }

} // namespace vellquin
