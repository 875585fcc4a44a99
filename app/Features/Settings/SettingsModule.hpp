#pragma once
// The Settings feature: the login item and the update driver, one each for
// the life of the process, and the General, Advanced and About pages the
// Manager window shows for its "settings", "advanced" and "about"
// selections.
//
// Ports in (assigned once by the root, holding their owner weakly):
// blockerError, failedHotKeys and portalHotKeys (observables the page
// shows; unset, none),
// showWelcome ("Show Again"), recording (a key recorder records), grants
// (the granted folders; unset, no Advanced page) and pickFolder (the grant
// dialog).
// startLoginItem() is the root's start step for open at login;
// startUpdates() its update step. Main thread only.

#include "Features/Settings/AboutPane.hpp"
#include "Features/Settings/AdvancedPane.hpp"
#include "Features/Settings/GeneralPane.hpp"
#include "Features/Settings/LoginItemController.hpp"
#include "Features/Settings/UpdateController.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vellquin {

class AppSettings;
class RootGrantStore;

class SettingsModule : public std::enable_shared_from_this<SettingsModule> {
public:
    // The settings and the executor must outlive the module. The autostart
    // folder and the update key are injectable for tests; the app has no
    // update key.
    static std::shared_ptr<SettingsModule> make(AppSettings& settings, Executor& executor,
                                                Autostart autostart = Autostart(), std::string updateKey = {});
    SettingsModule(const SettingsModule&) = delete;
    SettingsModule& operator=(const SettingsModule&) = delete;

    std::function<Observable<std::optional<std::string>>*()> blockerError;
    std::function<Observable<std::set<int>>*()> failedHotKeys;
    std::function<Observable<bool>*()> portalHotKeys;
    std::function<void()> showWelcome;
    std::function<void(bool)> recording;
    std::function<RootGrantStore*()> grants;
    // Why assistants cannot reach the app (a refused runtime folder), or nothing.
    std::function<std::optional<std::string>()> assistantsUnreachable;
    std::function<void(Gtk::Window* parent)> pickFolder;
    // The source folder of a build run from its build tree; unset or
    // nothing for an installed program.
    std::function<std::optional<std::string>()> builtFrom;

    // Reads the login item's status; on the first start ("loginItemOffered"
    // false) registers the app to open at login unless it already does.
    void startLoginItem();
    // Starts the update driver, once.
    void startUpdates() { updates_.start(); }

    // A new General page (made managed).
    GeneralPane* makeGeneralPane();
    // A new Advanced page (made managed); null without the grants.
    AdvancedPane* makeAdvancedPane();
    // A new About page (made managed).
    AboutInfoPane* makeAboutPane();

    LoginItemController& loginItem() { return loginItem_; }
    UpdateController& updates() { return updates_; }

private:
    SettingsModule(AppSettings& settings, Executor& executor, Autostart autostart, std::string updateKey);

    AppSettings& settings_;
    Executor& executor_;
    LoginItemController loginItem_;
    UpdateController updates_;
};

} // namespace vellquin
