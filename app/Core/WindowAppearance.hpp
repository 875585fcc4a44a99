#pragma once
// The app's look: every window follows the appearance preference through
// GTK's dark-theme setting, "system" following the desktop; tray and menu
// images follow the desktop alone, through onDesktopChange. Main thread.

#include "Core/SystemAppearance.hpp"

#include <functional>
#include <memory>

namespace vellquin {

class AppSettings;

class WindowAppearance : public std::enable_shared_from_this<WindowAppearance> {
public:
    // The settings must outlive it.
    static std::shared_ptr<WindowAppearance> make(AppSettings& settings);
    WindowAppearance(const WindowAppearance&) = delete;
    WindowAppearance& operator=(const WindowAppearance&) = delete;

    // Whether the desktop is dark, at start() and on every change.
    std::function<void(bool dark)> onDesktopChange;

    // Reads the desktop's look (GTK must be initialised) and follows it and
    // the preference from now on, once.
    void start();

private:
    explicit WindowAppearance(AppSettings& settings) : settings_(settings) {}
    void apply();

    AppSettings& settings_;
    std::unique_ptr<SystemAppearance> system_;
};

} // namespace vellquin
