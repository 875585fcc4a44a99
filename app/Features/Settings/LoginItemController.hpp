#pragma once
// The app's view of its own open-at-login registration, an XDG autostart
// entry (Autostart). The entry on disk is the only record of the choice:
// the controller mirrors the status it last read and the text of the last
// failed change, and stores nothing of its own.
//
// The status is read only by refresh(), which the root runs at start, the
// General page each time it shows, and registerItem() and unregisterItem()
// at their end; nothing watches the folder. A desktop has no approval step
// for autostart entries, so an entry is either enabled or not registered.
// ("register" is a C++ keyword, hence the longer names.) Main thread only.

#include "Platform/Autostart.hpp"
#include "Support/Bindable.hpp"
#include "Support/Observable.hpp"

#include <optional>
#include <string>

namespace vellquin {

class LoginItemController {
public:
    enum class Status { notRegistered, enabled };

    // Not read from the disk until the first refresh().
    explicit LoginItemController(Autostart autostart = Autostart());

    Observable<Status>& status() { return status_; }
    // The description of the last failed change; none after a successful one.
    Observable<std::optional<std::string>>& lastError() { return lastError_; }

    bool isEnabled() const { return *status_ == Status::enabled; }
    // True registers, false unregisters (also when nothing is registered).
    void setEnabled(bool enabled);
    // Writes the entry; a failure is kept in lastError() and logged.
    void registerItem();
    // Removes the entry; a failure is kept in lastError().
    void unregisterItem();
    // Reads the entry's status again; leaves lastError() as it is.
    void refresh();
    // isEnabled() and setEnabled() as a switch binds to them, followed on
    // status(); the controller must outlive the binding.
    Bindable<bool> enabled() {
        return {[this] { return isEnabled(); }, [this](bool on) { setEnabled(on); },
                [this](std::function<void()> changed) { return status_.changed().connect(std::move(changed)); }};
    }

    const Autostart& autostart() const { return autostart_; }

private:
    Autostart autostart_;
    Observable<Status> status_{Status::notRegistered};
    Observable<std::optional<std::string>> lastError_;
};

} // namespace vellquin
